#pragma once

#include "platform/FileText.h"
#include "platform/IniFile.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace korvinta {

// A settings file of the test's own, loaded from a given text.
class IniFileFixture : public testing::Test {
protected:
    TIniFile Load(const std::string& text) {
        WriteFileText(file_, text);
        return TIniFile(file_);
    }

    TempFolder folder_;
    std::filesystem::path file_ = folder_.Path() / "korvinta.ini";
};

} // namespace korvinta
