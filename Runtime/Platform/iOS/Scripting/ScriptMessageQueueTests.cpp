/*
 * Delivers messages to a fake scripting bridge and compares what arrives as text. The bridge turns
 * each conversion request into a FakeManagedValue, and Describe renders such a value, so a call is
 * recorded as "Player.OnScore(5)". A console hook collects the printed complaints. The fixture
 * installs both and restores their predecessors, and gives each test a queue of its own instead of
 * the process's.
 */
#include "Runtime/Platform/iOS/Scripting/ScriptMessageQueue.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"

namespace
{
    // Managed values as the fake bridge makes them.
    struct FakeManagedValue
    {
        char kind; // 'i', 'f', 's', 'a'
        int32_t intValue = 0;
        float floatValue = 0.0f;
        std::string text;
        std::vector<FakeManagedValue*> elements;
    };

    FakeManagedValue* AsFake(ScriptingObjectPtr object)
    {
        // Valid only for objects made by MessageTestBridge, whose handles are simply pointers to
        // fake values.
        return reinterpret_cast<FakeManagedValue*>(object);
    }

    // A textual form: 5, 2.5f, "text", [..], null.
    std::string Describe(const FakeManagedValue* value)
    {
        // Covers both a null argument and a null array element, since the array case below calls
        // this function for each element.
        if (value == nullptr)
            return "null";
        char buffer[64];
        switch (value->kind)
        {
            case 'i':
                std::snprintf(buffer, sizeof(buffer), "%d", value->intValue);
                return buffer;
            case 'f':
                std::snprintf(buffer, sizeof(buffer), "%gf", value->floatValue);
                return buffer;
            case 's':
                return "\"" + value->text + "\"";
            default:
            {
                std::string text = "[";
                for (size_t i = 0; i < value->elements.size(); ++i)
                    text += (i > 0 ? "," : "") + Describe(value->elements[i]);
                return text + "]";
            }
        }
    }

    // Stands in for the script runtime: it makes the managed values, records the calls, and
    // receives only the methods listed in receivers.
    class MessageTestBridge : public ScriptingBridgeInterface
    {
    public:
        ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr) override { return kScriptingGCHandleNone; }
        void ManagedGCHandleFree(ScriptingGCHandle) override {}
        void ClearManagedWrapperNativeObject(ScriptingObjectPtr) override {}

        bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument) override
        {
            // Uses the object's own name, not the path it was addressed by: a message to
            // "World/Gate" is recorded as "Gate.Open".
            const std::string target = std::string(gameObject.GetName()) + "." + methodName;
            // Recorded before the receiver check, so calls that no script receives appear in sent
            // as well.
            sent.push_back(target + "(" + Describe(AsFake(argument)) + ")");
            // Runs inside the delivery, which lets a test behave like a script handler that adds
            // messages.
            if (onSend)
                onSend(target);
            return receivers.count(target) != 0;
        }

        ScriptingObjectPtr ManagedBoxInt32(int32_t value) override
        {
            FakeManagedValue* made = Make('i');
            made->intValue = value;
            return reinterpret_cast<ScriptingObjectPtr>(made);
        }
        ScriptingObjectPtr ManagedBoxFloat(float value) override
        {
            FakeManagedValue* made = Make('f');
            made->floatValue = value;
            return reinterpret_cast<ScriptingObjectPtr>(made);
        }
        ScriptingObjectPtr ManagedStringFromUtf8Length(const char* text, size_t length) override
        {
            FakeManagedValue* made = Make('s');
            // Takes exactly the given number of bytes and does not stop at a zero.
            made->text.assign(text, length);
            return reinterpret_cast<ScriptingObjectPtr>(made);
        }
        ScriptingObjectPtr ManagedObjectArrayNew(int32_t length) override
        {
            FakeManagedValue* made = Make('a');
            // Elements start as null and are filled one by one through ManagedArraySetReference,
            // where at() throws for an index outside this length.
            made->elements.assign(static_cast<size_t>(length), nullptr);
            return reinterpret_cast<ScriptingObjectPtr>(made);
        }
        void ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value) override
        {
            AsFake(array)->elements.at(static_cast<size_t>(index)) = AsFake(value);
        }

        std::set<std::string> receivers; // "Object.Method"
        std::vector<std::string> sent;
        std::function<void(const std::string&)> onSend;

    private:
        FakeManagedValue* Make(char kind)
        {
            // Each value has its own allocation, so handles already given out stay valid when the
            // vector grows. All values live as long as the bridge.
            m_Values.push_back(std::make_unique<FakeManagedValue>());
            m_Values.back()->kind = kind;
            return m_Values.back().get();
        }

        std::vector<std::unique_ptr<FakeManagedValue>> m_Values;
    };

    // What PrintConsole prints while the test runs.
    std::string& MessageQueueConsoleText()
    {
        // The hook is a plain function without a context pointer, so its text is kept in a static;
        // SetUp clears it for each test.
        static std::string text;
        return text;
    }

    int MessageQueueConsoleHook(int, const char* format, va_list args)
    {
        char buffer[1024];
        // Lines longer than 1023 characters would be cut to fit the buffer.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        MessageQueueConsoleText() += buffer;
        return 0;
    }

    class Platform_ScriptMessages : public transformtest::TransformTest
    {
    protected:
        void SetUp() override
        {
            TransformTest::SetUp();
            // The call returns the bridge that was installed before, which TearDown puts back.
            m_PreviousBridge = SetScriptingBridge(&bridge);
            m_PreviousHook = GetConsolePrintHook();
            SetConsolePrintHook(&MessageQueueConsoleHook);
            MessageQueueConsoleText().clear();
        }

        void TearDown() override
        {
            // Both are taken out before the fixture is destroyed, because the bridge is a member
            // and the engine would otherwise keep a pointer to it.
            SetConsolePrintHook(m_PreviousHook);
            SetScriptingBridge(m_PreviousBridge);
            TransformTest::TearDown();
        }

        static ScriptMessageArgument IntArgument(int32_t value)
        {
            ScriptMessageArgument argument;
            argument.type = ScriptMessageArgument::kTypeInt;
            argument.intValue = value;
            return argument;
        }

        static ScriptMessageArgument ArrayArgument(const ScriptMessageArgument* elements, int32_t count)
        {
            ScriptMessageArgument argument;
            argument.type = ScriptMessageArgument::kTypeArray;
            // Only points to the caller's elements, so they must live until the argument has been
            // added to a queue or converted.
            argument.elements = elements;
            argument.elementCount = count;
            return argument;
        }

        MessageTestBridge bridge;
        ScriptMessageQueue queue;

    private:
        ScriptingBridgeInterface* m_PreviousBridge = nullptr;
        ConsolePrintHook m_PreviousHook = nullptr;
    };
}

TEST_F(Platform_ScriptMessages, DeliveredInOrderWithConvertedArguments)
{
    MakeNode("Player");
    Transform* root = MakeNode("World");
    MakeNode("Gate", root);
    bridge.receivers = {"Player.OnScore", "Gate.Open", "Player.Reset"};

    ScriptMessageArgument floatArgument;
    floatArgument.type = ScriptMessageArgument::kTypeFloat;
    floatArgument.floatValue = 2.5f;
    // The é takes two bytes, so "caf", é and " and" make 3 + 2 + 4 = 9 bytes, the length set
    // below. The hex escape ends at the space.
    std::string text = "caf\xc3\xa9 and more";
    ScriptMessageArgument stringArgument;
    stringArgument.type = ScriptMessageArgument::kTypeString;
    stringArgument.stringValue = text.c_str();
    stringArgument.stringLength = 9; // "café and" cut by length, not at a zero
    ScriptMessageArgument other;
    // A type outside the enum, which must arrive as a null element without disturbing its
    // neighbours.
    other.type = 9;
    const ScriptMessageArgument elements[] = {IntArgument(1), floatArgument, stringArgument, other};

    queue.Add("Player", "OnScore", IntArgument(5));
    // Addressed by path, and the array brings the nested copies under test as well as the top
    // level.
    queue.Add("World/Gate", "Open", ArrayArgument(elements, 4));
    queue.Add("Player", "Reset", ScriptMessageArgument());
    text.assign(text.size(), 'x'); // the queue holds copies
    EXPECT_EQ(queue.GetCount(), 3u);

    SendMessage(queue);
    const std::vector<std::string> expected = {"Player.OnScore(5)", "Gate.Open([1,2.5f,\"caf\xc3\xa9 and\",null])",
                                               "Player.Reset(null)"};
    EXPECT_EQ(bridge.sent, expected);
    EXPECT_EQ(MessageQueueConsoleText(), "");
    EXPECT_EQ(queue.GetCount(), 0u);

    SendMessage(queue);
    EXPECT_EQ(bridge.sent.size(), 3u) << "an empty queue delivers nothing";
}

TEST_F(Platform_ScriptMessages, MissingObjectsAndReceiversArePrinted)
{
    MakeNode("Door");
    Transform* hidden = MakeNode("Hidden");
    // The lookup covers active objects only, so this one has to be reported as not found although
    // it exists.
    hidden->GetGameObject().SetActive(false);
    bridge.receivers = {"Door.Open"};

    queue.Add("Nobody", "Open", IntArgument(1));
    queue.Add("Door", "Close", ScriptMessageArgument());
    queue.Add("Hidden", "Open", ScriptMessageArgument());
    // Null names are stored as empty ones, which explains the two spaces in the last expected
    // line.
    queue.Add(nullptr, nullptr, ScriptMessageArgument());
    // Comes after four failures to show that a message which cannot be delivered does not end the
    // pass.
    queue.Add("Door", "Open", ScriptMessageArgument());
    SendMessage(queue);

    EXPECT_EQ(MessageQueueConsoleText(),
              "SendMessage: object Nobody not found!\n"
              "SendMessage: object Door does not have receiver for function Close!\n"
              "SendMessage: object Hidden not found!\n"
              "SendMessage: object  not found!\n");
    EXPECT_EQ(bridge.sent, (std::vector<std::string>{"Door.Close(null)", "Door.Open(null)"}));
}

TEST_F(Platform_ScriptMessages, WithoutABridgeNoScriptReceives)
{
    MakeNode("Door");
    // Only the bridge is missing: the object is still found, so the complaint is about the
    // receiver. TearDown restores the earlier bridge as usual.
    SetScriptingBridge(nullptr);
    queue.Add("Door", "Open", IntArgument(3));
    SendMessage(queue);
    EXPECT_EQ(MessageQueueConsoleText(), "SendMessage: object Door does not have receiver for function Open!\n");
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST_F(Platform_ScriptMessages, MessagesAddedDuringDeliveryArriveInTheSamePass)
{
    MakeNode("A");
    bridge.receivers = {"A.First", "A.Second", "A.Third"};
    bridge.onSend = [this](const std::string& target) {
        // Only the first message adds more. If every delivery did, the queue would keep growing
        // and the pass would not end.
        if (target == "A.First")
        {
            // Enough to move the queue's storage.
            for (int i = 0; i < 40; ++i)
                queue.Add("A", i == 39 ? "Third" : "Second", IntArgument(i));
        }
    };
    queue.Add("A", "First", ScriptMessageArgument());
    SendMessage(queue);
    // One "First", 39 "Second" and one "Third" make 41. It is an assertion because the lines below
    // index into the list.
    ASSERT_EQ(bridge.sent.size(), 41u);
    EXPECT_EQ(bridge.sent.front(), "A.First(null)");
    EXPECT_EQ(bridge.sent[1], "A.Second(0)");
    EXPECT_EQ(bridge.sent.back(), "A.Third(39)");
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST_F(Platform_ScriptMessages, NestingBeyondTenLevelsBecomesNull)
{
    // levels[0] is the outermost array; each holds the next, the last an int.
    auto nested = [](int depth, std::vector<ScriptMessageArgument>& levels) {
        // The vector gets its full size before any address is taken, so the links between levels
        // stay valid. Depth 2 gives an array, an array and the int, which reads as [[7]].
        levels.assign(static_cast<size_t>(depth) + 1, ScriptMessageArgument());
        levels[static_cast<size_t>(depth)] = IntArgument(7);
        for (int i = depth - 1; i >= 0; --i)
            levels[static_cast<size_t>(i)] = ArrayArgument(&levels[static_cast<size_t>(i) + 1], 1);
    };
    std::vector<ScriptMessageArgument> levels;

    nested(9, levels); // nine arrays, the int on level 10
    EXPECT_EQ(Describe(AsFake(ConvertScriptMessageArgument(levels[0]))), "[[[[[[[[[7]]]]]]]]]");

    nested(10, levels); // ten arrays: the int would be on level 11
    // The text equals that of the next case, but the cause differs: here the tenth array holds an
    // int that is cut off, there it holds an eleventh array that is.
    EXPECT_EQ(Describe(AsFake(ConvertScriptMessageArgument(levels[0]))), "[[[[[[[[[[null]]]]]]]]]]");

    nested(11, levels); // eleven arrays: the innermost array is null
    EXPECT_EQ(Describe(AsFake(ConvertScriptMessageArgument(levels[0]))), "[[[[[[[[[[null]]]]]]]]]]");

    // An array without elements is empty whatever its count says.
    EXPECT_EQ(Describe(AsFake(ConvertScriptMessageArgument(ArrayArgument(nullptr, 3)))), "[]");
    // Here the elements exist and the count is negative, the other way to an empty array.
    EXPECT_EQ(Describe(AsFake(ConvertScriptMessageArgument(ArrayArgument(levels.data(), -2)))), "[]");
}

TEST(Platform_ScriptMessageQueue, OneQueuePerProcess)
{
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    EXPECT_EQ(&queue, &GetScriptMessageQueue());
    // Holds as long as no test leaves messages in the process's queue; the fixture's tests use
    // their own.
    EXPECT_EQ(queue.GetCount(), 0u);
}
