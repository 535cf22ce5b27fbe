#pragma once

#include <memory>
#include <utility>

namespace korvinta {

// Root of the class tree. AfterConstruction runs once the most derived constructor has finished
// and BeforeDestruction before the first destructor runs, so a base class may start or stop
// threads that call back into virtual methods of the derived class.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
};

// Releases an object the way it must be released: BeforeDestruction, then the destructors.
struct TFree {
    void operator()(TObject* object) const {
        if (object != nullptr) {
            object->BeforeDestruction();
            delete object;
        }
    }
};

template <class T> using TOwned = std::unique_ptr<T, TFree>;

// Constructs T and runs its AfterConstruction; the only way to create classes that rely on it.
template <class T, class... Args> TOwned<T> Create(Args&&... args) {
    TOwned<T> object(new T(std::forward<Args>(args)...));
    object->AfterConstruction();
    return object;
}

} // namespace korvinta
