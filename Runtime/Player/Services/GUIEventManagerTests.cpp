// The GUI event queue and its records: what is queued, order and removal,
// the owned command names, the last event of a display and the global queue.
#include "Runtime/Player/Services/GUIEventManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Fields without a parameter keep the constructor's values, and a null command leaves the record
// without a name.
InputEventRecord MakeGUIEvent(int32_t type, int32_t display, int32_t button = 0, const char* command = nullptr)
{
    InputEventRecord record(display);
    record.type = type;
    record.button = button;
    record.SetCommandName(command);
    return record;
}
}  // namespace

TEST(Player_GUIEventManager, NewRecordIsIgnoredTypeForItsDisplay)
{
    const InputEventRecord record(3);
    EXPECT_EQ(record.type, 11);
    EXPECT_EQ(record.displayIndex, 3);
    EXPECT_EQ(record.mousePosition, Vector2f::zero);
    EXPECT_EQ(record.delta, Vector2f::zero);
    EXPECT_EQ(record.button, 0);
    EXPECT_EQ(record.modifiers, 0);
    EXPECT_EQ(record.pressure, 0.0f);
    EXPECT_EQ(record.clickCount, 0);
    EXPECT_EQ(record.character, 0);
    EXPECT_EQ(record.keyCode, 0);
    EXPECT_EQ(record.GetCommandName(), nullptr);
}

TEST(Player_GUIEventManager, QueuesEveryTypeButIgnoreAndContextClick)
{
    GUIEventManager queue;
    // Types 17 and -1 are not in the enum. They show that QueueEvent drops 11 and 16 by value and
    // does no range check, so 12 records go in and 10 stay.
    for (int32_t type : {0, 1, 2, 3, 4, 10, 11, 12, 15, 16, 17, -1})
        queue.QueueEvent(MakeGUIEvent(type, 0));
    ASSERT_EQ(queue.GetCount(), 10u);
    const int32_t expected[] = {0, 1, 2, 3, 4, 10, 12, 15, 17, -1};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(queue.GetEvent(i)->type, expected[i]) << i;
    // Index 10 equals the count, so it is the first index outside the queue.
    EXPECT_EQ(queue.GetEvent(10), nullptr);
}

TEST(Player_GUIEventManager, PopRemovesTheOldestAndLeavesTheCallersRecordAloneWhenEmpty)
{
    GUIEventManager queue;
    // The fields start with values unlike a fresh record's, so a failed pop that wrote to the
    // record would show.
    InputEventRecord out = MakeGUIEvent(2, 5, 9, "keep");
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 2);
    EXPECT_EQ(out.displayIndex, 5);
    EXPECT_STREQ(out.GetCommandName(), "keep");

    queue.QueueEvent(MakeGUIEvent(0, 0, 1, "Copy"));
    // This record has no command name, so popping it into a record that still holds "Copy" has to
    // clear that name.
    queue.QueueEvent(MakeGUIEvent(1, 0, 2));
    EXPECT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.button, 1);
    EXPECT_STREQ(out.GetCommandName(), "Copy");
    EXPECT_EQ(queue.GetCount(), 1u);
    EXPECT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 1);
    EXPECT_EQ(out.GetCommandName(), nullptr) << "the popped record had none";
    EXPECT_FALSE(queue.PopEvent(out));
}

TEST(Player_GUIEventManager, RecordsOwnIndependentCommandNameCopies)
{
    GUIEventManager queue;
    {
        InputEventRecord original = MakeGUIEvent(3, 0, 0, "Paste");
        queue.QueueEvent(original);
        // Queueing the same record twice gives two entries with equal text, which the pointer
        // comparison below needs.
        queue.QueueEvent(original);
        original.SetCommandName("Changed");
        EXPECT_STREQ(queue.GetEvent(0)->GetCommandName(), "Paste");
    }
    // EXPECT_NE on two char pointers compares addresses, not text: equal names must lie in
    // separate allocations. The original record is already destroyed here, so the queue cannot be
    // leaning on its memory.
    EXPECT_NE(queue.GetEvent(0)->GetCommandName(), queue.GetEvent(1)->GetCommandName());
    {
        // The inner scope destroys the popped record before the remaining one is read again; a
        // shared name would be freed by then.
        InputEventRecord popped;
        ASSERT_TRUE(queue.PopEvent(popped));
        EXPECT_STREQ(popped.GetCommandName(), "Paste");
        EXPECT_NE(popped.GetCommandName(), queue.GetEvent(0)->GetCommandName());
    }
    EXPECT_STREQ(queue.GetEvent(0)->GetCommandName(), "Paste") << "destroying the popped copy left this one";

    // Assignment replaces the target's name; copying a record onto itself
    // keeps it.
    InputEventRecord target = MakeGUIEvent(0, 0, 0, "Old");
    // Assigning a record without a name must drop "Old" instead of keeping it.
    target = MakeGUIEvent(1, 2, 0, nullptr);
    EXPECT_EQ(target.GetCommandName(), nullptr);
    target.CopyFrom(*queue.GetEvent(0));
    InputEventRecord& alias = target;
    // The source and the target are the same object here. An assignment that freed the old name
    // before copying would read freed memory.
    target = alias;
    EXPECT_STREQ(target.GetCommandName(), "Paste");
    EXPECT_EQ(target.type, 3);
    // A name of 1000 characters would be cut short by a small fixed buffer.
    const std::string longName(1000, 'x');
    target.SetCommandName(longName.c_str());
    const InputEventRecord copy(target);
    EXPECT_EQ(std::strlen(copy.GetCommandName()), 1000u);
}

TEST(Player_GUIEventManager, RemoveKeepsOrderAndFindLastLooksFromTheNewest)
{
    GUIEventManager queue;
    // The button numbers 1, 2 and 3 serve as tags that tell the records apart after a removal.
    queue.QueueEvent(MakeGUIEvent(0, 0, 1));
    queue.QueueEvent(MakeGUIEvent(2, 1, 2));
    queue.QueueEvent(MakeGUIEvent(1, 0, 3));
    // The pointer refers to a record inside the queue, so it is used before the removals below,
    // which can invalidate it.
    InputEventRecord* last = queue.FindLastEventForDisplay(0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->button, 3) << "the third";
    EXPECT_EQ(queue.FindLastEventForDisplay(1)->button, 2);
    EXPECT_EQ(queue.FindLastEventForDisplay(2), nullptr);

    queue.RemoveEvent(7);
    EXPECT_EQ(queue.GetCount(), 3u);
    // Takes out the middle record, the one event of display 1, so the search for that display then
    // finds nothing.
    queue.RemoveEvent(1);
    ASSERT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(queue.GetEvent(0)->button, 1);
    EXPECT_EQ(queue.GetEvent(1)->button, 3);
    EXPECT_EQ(queue.FindLastEventForDisplay(1), nullptr);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST(Player_GUIEventManager, TheGlobalQueueIsOneObject)
{
    GUIEventManager& queue = GetGUIEventManager();
    EXPECT_EQ(&queue, &GetGUIEventManager());
    // The queue outlives this test, so it is emptied first to make the count certain and again at
    // the end to leave nothing behind.
    queue.Clear();
    queue.QueueEvent(MakeGUIEvent(2, 0));
    EXPECT_EQ(GetGUIEventManager().GetCount(), 1u);
    queue.Clear();
}
