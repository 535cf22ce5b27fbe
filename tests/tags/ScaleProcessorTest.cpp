/*
 * Checks that a scale processor converts a value from input to output and back, and that a scale
 * queue chains its items. Values go forward through the items from first to last and backward from
 * last to first. An item with no processor passes the value on unchanged. The queue refuses itself
 * and any processor that would close a loop. It forgets a processor once that processor is
 * destroyed, and a processor may outlive the queue that used it.
 */
#include "tags/ScalesQueue.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvinta {
namespace {

// y = x * factor + offset, and back.
class TLinear : public TScaleProcessor {
public:
    // OutputToInput divides by factor, so every test here uses a nonzero factor; with the small
    // integers used, each direction undoes the other exactly.
    TLinear(TComponent* owner, double factor, double offset)
        : TScaleProcessor(owner), factor_(factor), offset_(offset) {}
    double InputToOutput(const TObject*, double input) const override {
        return input * factor_ + offset_;
    }
    double OutputToInput(const TObject*, double output) const override {
        return (output - offset_) / factor_;
    }

private:
    double factor_, offset_;
};

TEST(ScaleProcessor, BaseConversionsPassTheValueOn) {
    TScaleProcessor scale(nullptr);
    EXPECT_EQ(scale.InputToOutput(nullptr, 4.5), 4.5);
    EXPECT_EQ(scale.OutputToInput(nullptr, -3), -3);
    // The base conversions are the identity, so whichever side is set, the other side reads back
    // the same number.
    scale.SetInput(7);
    EXPECT_EQ(scale.Output(), 7);
    scale.SetOutput(9);
    EXPECT_EQ(scale.Input(), 9);
}

TEST(ScaleProcessor, OutputGoesThroughTheConversions) {
    TLinear scale(nullptr, 2, 1);
    // Output follows the overridden conversion: 5 * 2 + 1 = 11. Setting output 21 gives input (21
    // - 1) / 2 = 10.
    scale.SetInput(5);
    EXPECT_EQ(scale.Output(), 11);
    scale.SetOutput(21);
    EXPECT_EQ(scale.Input(), 10);
}

TEST(ScalesQueue, AppliesItemsForwardFirstToLastAndBackLastToFirst) {
    TScalesQueue queue(nullptr);
    TLinear times2(nullptr, 2, 0), plus3(nullptr, 1, 3);
    // ScalesQueue() and Escalas() append to the same list, as the count of 3 shows.
    queue.ScalesQueue().Add().SetScaleProcessor(&times2);
    queue.ScalesQueue().Add(); // without a processor: passes the value on
    queue.Escalas().Add().SetScaleProcessor(&plus3);
    EXPECT_EQ(queue.ScalesQueue().Count(), 3);
    // Forward: 5 times 2 is 10, the empty item passes 10 on, and plus 3 gives 13. Backward runs
    // the items in reverse, so 13 minus 3 is 10, then 10 / 2 is 5.
    EXPECT_EQ(queue.InputToOutput(nullptr, 5), 13); // (5 * 2) + 3
    EXPECT_EQ(queue.OutputToInput(nullptr, 13), 5); // (13 - 3) / 2
    queue.SetInput(1);
    EXPECT_EQ(queue.Output(), 5);
    // The items can also be reached through a const TPIPE view of the queue; index 2 is the third
    // added item.
    const TPIPE& pipe = queue;
    EXPECT_EQ(pipe.ScalesQueue().Items(2).ScaleProcessor(), &plus3);
}

TEST(ScalesQueue, EmptyQueuePassesTheValueOn) {
    TScalesQueue queue(nullptr);
    EXPECT_EQ(queue.InputToOutput(nullptr, 8), 8);
    EXPECT_EQ(queue.OutputToInput(nullptr, 8), 8);
}

TEST(ScalesQueue, RefusesItselfAndLoops) {
    TScalesQueue outer(nullptr), inner(nullptr);
    TScaleQueueItem& self = outer.ScalesQueue().Add();
    try {
        self.SetScaleProcessor(&outer);
        FAIL() << "the queue took itself";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Impossible add the queue as a queue item!");
    }
    // A refused assignment leaves the item without a processor rather than half-set.
    EXPECT_EQ(self.ScaleProcessor(), nullptr);
    self.SetScaleProcessor(&inner);
    // inner -> outer -> inner would never end.
    EXPECT_THROW(inner.ScalesQueue().Add().SetScaleProcessor(&outer), Exception);
    // Inner's only item was the refused one, so it holds nothing and inner passes 2 on unchanged.
    EXPECT_EQ(inner.InputToOutput(nullptr, 2), 2);
}

TEST(ScalesQueue, ItemsForgetADestroyedProcessor) {
    TScalesQueue queue(nullptr);
    auto scale = Create<TLinear>(nullptr, 10, 0);
    queue.ScalesQueue().Add().SetScaleProcessor(scale.get());
    queue.ScalesQueue().Add().SetScaleProcessor(scale.get());
    // The same processor named by two items is applied twice: 2 * 10 * 10 = 200.
    EXPECT_EQ(queue.InputToOutput(nullptr, 2), 200);
    // Destroying the processor clears every item that named it, and the queue becomes the
    // identity.
    scale.reset();
    EXPECT_EQ(queue.ScalesQueue().Items(0).ScaleProcessor(), nullptr);
    EXPECT_EQ(queue.ScalesQueue().Items(1).ScaleProcessor(), nullptr);
    EXPECT_EQ(queue.InputToOutput(nullptr, 2), 2);
}

TEST(ScalesQueue, AProcessorStaysWatchedWhileAnyItemNamesIt) {
    TScalesQueue queue(nullptr);
    auto scale = Create<TLinear>(nullptr, 10, 0);
    queue.ScalesQueue().Add().SetScaleProcessor(scale.get());
    queue.ScalesQueue().Add().SetScaleProcessor(scale.get());
    // Clearing one item must not stop the queue watching the processor while item 1 still names
    // it; otherwise item 1 would keep a pointer to a destroyed object.
    queue.ScalesQueue().Items(0).SetScaleProcessor(nullptr);
    scale.reset();
    EXPECT_EQ(queue.ScalesQueue().Items(1).ScaleProcessor(), nullptr);
}

TEST(ScalesQueue, DeletingAndClearingItems) {
    TScalesQueue queue(nullptr);
    TLinear a(nullptr, 2, 0), b(nullptr, 3, 0);
    queue.ScalesQueue().Add().SetScaleProcessor(&a);
    queue.ScalesQueue().Add().SetScaleProcessor(&b);
    queue.ScalesQueue().Delete(0);
    EXPECT_EQ(queue.ScalesQueue().Count(), 1);
    // Only b remains, so 1 * 3 = 3. Indexes past the end and negative indexes both throw
    // std::out_of_range.
    EXPECT_EQ(queue.InputToOutput(nullptr, 1), 3);
    EXPECT_THROW(queue.ScalesQueue().Items(1), std::out_of_range);
    EXPECT_THROW(queue.ScalesQueue().Delete(-1), std::out_of_range);
    queue.ScalesQueue().Clear();
    EXPECT_EQ(queue.ScalesQueue().Count(), 0);
    EXPECT_EQ(queue.InputToOutput(nullptr, 1), 1);
}

TEST(ScalesQueue, AProcessorMayOutliveTheQueue) {
    auto scale = Create<TLinear>(nullptr, 2, 0);
    {
        TScalesQueue queue(nullptr);
        queue.ScalesQueue().Add().SetScaleProcessor(scale.get());
        EXPECT_EQ(queue.InputToOutput(nullptr, 1), 2);
    }
    // Destroying the queue leaves the processor usable.
    EXPECT_EQ(scale->InputToOutput(nullptr, 1), 2);
}

} // namespace
} // namespace korvinta
