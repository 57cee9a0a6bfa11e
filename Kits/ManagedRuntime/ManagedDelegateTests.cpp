/*
 * Exercises managed delegates through the native runtime API: combining and removing parts,
 * binding to method records, reflection calls, BeginInvoke and EndInvoke, and coroutine iterators.
 * The native handlers append to one shared call log, and tests read it back as a single string, so
 * both the order of the calls and the target each part was bound to can be checked. The log
 * collects across calls, so a test that invokes more than once clears it before the part it
 * measures. Expected failures run inside CatchInto and are told apart by message or class.
 */
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedMetadataTestClasses.h"

using namespace MetaTests;

namespace
{
class ManagedRuntime_Delegate : public ManagedMetadataFixture
{
protected:
    // The log is a function-local static that outlives each test, so without the clear a test
    // would start with the entries of the one before it.
    void SetUp() override
    {
        ManagedMetadataFixture::SetUp();
        Calls().clear();
    }
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    // The bound target arrives as the first parameter. Logging its weight shows which object a
    // part was bound to, not just which function ran.
    static int32_t First(Item* item, int32_t score)
    {
        Calls().push_back("first:" + std::to_string(item->weight));
        return score + item->weight;
    }
    // The result ignores the target, but the log entry still carries its weight.
    static int32_t Second(Item* item, int32_t score)
    {
        Calls().push_back("second:" + std::to_string(item->weight));
        return score * 2;
    }
    static int32_t Static(int32_t score)
    {
        Calls().push_back("static");
        return -score;
    }
    static int32_t Throwing(int32_t)
    {
        Calls().push_back("throwing");
        // RaiseNamed is declared noreturn, so no return statement follows. The log entry is made
        // first and stays even though the call fails.
        mr::RaiseNamed("System", "InvalidOperationException", "handler failed");
    }
    static Item* NewItem(int32_t weight)
    {
        Item* item = mr::New<Item>();
        item->weight = weight;
        return item;
    }
    static std::string Joined()
    {
        // Every entry is followed by a semicolon, the last one too, so two calls read
        // "static;static;" and an empty log gives an empty string.
        std::string text;
        for (const std::string& call : Calls())
            text += call + ";";
        return text;
    }
};
}

TEST_F(ManagedRuntime_Delegate, CombinedDelegatesRunInOrderAndReturnTheLastResult)
{
    Item* a = NewItem(1);
    Item* b = NewItem(2);
    ScoreHandler* first = mr::DelegateFromFunction<ScoreHandler>(a, &First);
    ScoreHandler* second = mr::DelegateFromFunction<ScoreHandler>(b, &Second);
    ScoreHandler* negate = mr::DelegateFromStatic<ScoreHandler>(&Static);

    EXPECT_EQ(11, first->Invoke(10));
    EXPECT_EQ(mr::ClassOf<ScoreHandler>(), first->klass);
    EXPECT_EQ(1, mr::DelegateGetPartCount(first));

    // Combining a two-part list with a single delegate gives three flat parts, not a list nested
    // in another.
    ScoreHandler* all = mr::Combine(mr::Combine(first, second), negate);
    ASSERT_EQ(3, mr::DelegateGetPartCount(all));
    // The single call of first above has already logged "first:1;", which would otherwise lead the
    // string compared below.
    Calls().clear();
    // Each part receives the original 5, not the result of the part before: First gives 6, Second
    // gives 10, Static gives -5, and only the last is returned. Passing results along would give
    // -12.
    EXPECT_EQ(-5, all->Invoke(5));
    EXPECT_EQ("first:1;second:2;static;", Joined());
    // The operands are unchanged.
    EXPECT_EQ(1, mr::DelegateGetPartCount(first));

    // Null operands.
    EXPECT_EQ(first, mr::Combine<ScoreHandler>(nullptr, first));
    EXPECT_EQ(first, mr::Combine<ScoreHandler>(first, nullptr));
    EXPECT_EQ(nullptr, mr::Combine<ScoreHandler>(nullptr, nullptr));

    // Survives a collection: the parts live in a managed array.
    mr::GCCollect();
    Calls().clear();
    all->Invoke(1);
    EXPECT_EQ("first:1;second:2;static;", Joined());

    // Different delegate classes do not combine.
    ManagedObject* exception = nullptr;
    // The unary plus turns the captureless lambda into a plain function pointer.
    Notify* notify = mr::DelegateFromStatic<Notify>(+[](ManagedString*) {});
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::DelegateCombine(first, notify); }));
    EXPECT_EQ("Delegates must be of the same type.", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

TEST_F(ManagedRuntime_Delegate, RemoveTakesTheLastMatchByTargetAndMethod)
{
    Item* a = NewItem(1);
    Item* b = NewItem(2);
    // firstA and firstB share a function and differ in target; firstA and secondA share a target
    // and differ in function. Together they show that a match needs both to agree.
    ScoreHandler* firstA = mr::DelegateFromFunction<ScoreHandler>(a, &First);
    ScoreHandler* firstB = mr::DelegateFromFunction<ScoreHandler>(b, &First);
    ScoreHandler* secondA = mr::DelegateFromFunction<ScoreHandler>(a, &Second);

    // [firstA, secondA, firstA, firstB]
    ScoreHandler* list = mr::Combine(mr::Combine(mr::Combine(firstA, secondA), firstA), firstB);
    // An equal delegate made separately matches: same target and function.
    ScoreHandler* removed = mr::Remove(list, mr::DelegateFromFunction<ScoreHandler>(a, &First));
    // One of four parts is gone, and the log below tells which: the firstA at index 2. Had the one
    // at index 0 been taken, the log would read "second:1;first:1;first:2;".
    ASSERT_EQ(3, mr::DelegateGetPartCount(removed));
    Calls().clear();
    removed->Invoke(0);
    EXPECT_EQ("first:1;second:1;first:2;", Joined());

    // A sequence is removed only where it occurs in order.
    EXPECT_EQ(2, mr::DelegateGetPartCount(mr::Remove(list, mr::Combine(secondA, firstA))));
    // firstB is the last part, so nothing follows it and the sequence firstB, firstA never occurs;
    // the very same list object comes back. The sequence secondA, firstA above does occur, at
    // indexes 1 and 2, which leaves two parts.
    EXPECT_EQ(list, mr::Remove(list, mr::Combine(firstB, firstA)));
    // Same function, other target: no match.
    EXPECT_EQ(firstA, mr::Remove(firstA, firstB));
    // Removing everything gives null; removing down to one gives that part.
    EXPECT_EQ(nullptr, mr::Remove(firstA, firstA));
    EXPECT_EQ(firstB, mr::Remove(mr::Combine(firstA, firstB), firstA));
    EXPECT_EQ(list, mr::Remove<ScoreHandler>(list, nullptr));
    EXPECT_EQ(nullptr, mr::Remove<ScoreHandler>(nullptr, firstA));
    // Both firstA parts go, at indexes 0 and 2, leaving secondA and firstB.
    EXPECT_EQ(2, mr::DelegateGetPartCount(mr::DelegateRemoveAll(list, firstA)));
    // Two lists built separately are equal when their parts match pairwise; the next line shows
    // that order counts.
    EXPECT_TRUE(mr::DelegateEquals(mr::Combine(firstA, firstB), mr::Combine(firstA, firstB)));
    EXPECT_FALSE(mr::DelegateEquals(mr::Combine(firstA, firstB), mr::Combine(firstB, firstA)));
}

TEST_F(ManagedRuntime_Delegate, DelegatesOfMethodRecordsAndReflectionInvoke)
{
    Calculator* calculator = mr::New<Calculator>();
    ManagedMethod* add = mr::ClassFindMethod(mr::ClassOf<Calculator>(), "Add", 2);
    ManagedMethod* flip = mr::ClassFindMethod(mr::ClassOf<Calculator>(), "Flip", 1);
    ManagedObject* exception = nullptr;

    // A method whose signature does not fit is refused: wrong count, wrong
    // parameter class (Mood is a byte), a missing target for an instance method.
    ManagedMethod* greet = mr::ClassFindMethod(mr::ClassOf<Calculator>(), "Greet", 1);
    // Each row is one binding that must be refused, with the exact message expected. The message
    // also labels the row when its check fails.
    const struct
    {
        ManagedClass* delegateClass;
        ManagedObject* target;
        ManagedMethod* method;
        const char* message;
    } refused[] = {
        {mr::ClassOf<ScoreHandler>(), nullptr, add, "method arguments are incompatible"},
        {mr::ClassOf<ScoreHandler>(), calculator, flip, "method arguments are incompatible"},
        {mr::ClassOf<Notify>(), calculator, greet, "method arguments are incompatible"}, // returns a string, Notify returns nothing
        {mr::ClassOf<Notify>(), nullptr, mr::ClassFindMethod(mr::ClassOf<Calculator>(), "Fail", 1),
         "Delegate to an instance method cannot have null 'this'."},
        // A target of another class would be read through the wrong layout.
        {mr::ClassOf<Notify>(), mr::New<Item>(), mr::ClassFindMethod(mr::ClassOf<Calculator>(), "Fail", 1), "Error binding to target method."},
        {mr::ClassOf<Item>(), nullptr, add, "Type must derive from Delegate."},
    };
    for (const auto& r : refused)
    {
        // CatchInto clears the slot before each row, so an exception left by an earlier row cannot
        // satisfy a later one.
        EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::DelegateCreate(r.delegateClass, r.target, r.method); })) << r.message;
        EXPECT_EQ(r.message, mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
    }

    // An instance method through its record.
    ManagedMethod* fail = mr::ClassFindMethod(mr::ClassOf<Calculator>(), "Fail", 1);
    // DelegateCreate returns the base delegate type. The cast to Notify below is valid because
    // Notify is the class it was asked to create.
    System::Delegate* failing = mr::DelegateCreate(mr::ClassOf<Notify>(), calculator, fail);
    EXPECT_EQ(fail, mr::DelegateGetMethod(failing));
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { static_cast<Notify*>(failing)->Invoke(mr::StringFromUtf8("from delegate")); }));
    EXPECT_EQ("from delegate", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));

    // Invoke is a registered method too: reflection calls a combined delegate.
    ScoreHandler* negate = mr::DelegateFromStatic<ScoreHandler>(&Static);
    ManagedMethod* invoke = mr::ClassFindMethod(mr::ClassOf<ScoreHandler>(), "Invoke", 1);
    int32_t seven = 7;
    // A value argument is passed as a pointer to its storage, so seven has to stay alive until the
    // call returns.
    void* arguments[] = {&seven};
    // Combining a delegate with itself keeps both parts: Static runs twice, each time with 7, and
    // the result is the second part's -7.
    ManagedObject* result = mr::RuntimeInvoke(invoke, mr::Combine(negate, negate), arguments, 1, &exception);
    EXPECT_EQ(nullptr, exception);
    // The int32 result comes back boxed in a managed object and has to be unboxed before it is
    // read.
    EXPECT_EQ(-7, *static_cast<int32_t*>(mr::ObjectUnbox(result)));
    EXPECT_EQ("static;static;", Joined());

    ManagedArray* boxed = mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1);
    // Dynamic invocation takes its arguments as a managed object array, so here the integer itself
    // must be boxed.
    mr::ArraySetReference(boxed, 0, mr::ValueBox(mr::ClassOf<int32_t>(), &seven));
    EXPECT_EQ(-7, *static_cast<int32_t*>(mr::ObjectUnbox(mr::DelegateDynamicInvoke(negate, boxed))));
}

TEST_F(ManagedRuntime_Delegate, BeginInvokeRunsAtOnceAndEndInvokeGivesTheResult)
{
    ScoreHandler* negate = mr::DelegateFromStatic<ScoreHandler>(&Static);
    System::AsyncResult* result = negate->BeginInvoke(4, nullptr, nullptr);
    // The handler has already run before EndInvoke is called; EndInvoke below only hands over the
    // -4.
    EXPECT_EQ("static;", Joined());
    EXPECT_TRUE(result->completed.IsTrue());
    EXPECT_EQ(-4, negate->EndInvoke(result));

    // The callback sees the completed call; its state object comes along.
    static System::AsyncResult* s_Seen;
    // The callback must be a captureless function, so it reports through a static, which is reset
    // here because it keeps its value between runs.
    s_Seen = nullptr;
    System::AsyncCallback* callback = mr::DelegateFromStatic<System::AsyncCallback>(
        +[](System::IAsyncResult* r) { s_Seen = reinterpret_cast<System::AsyncResult*>(r); });
    Item* state = NewItem(9);
    System::AsyncResult* withCallback = negate->BeginInvoke(1, callback, state);
    EXPECT_EQ(withCallback, s_Seen);
    EXPECT_EQ(state, withCallback->asyncState);

    // An exception waits for EndInvoke.
    ScoreHandler* throwing = mr::DelegateFromStatic<ScoreHandler>(&Throwing);
    // This call stands outside CatchInto on purpose: the handler raises, yet nothing may escape
    // here. The exception comes out of EndInvoke below.
    System::AsyncResult* failed = throwing->BeginInvoke(1, nullptr, nullptr);
    ManagedObject* exception = nullptr;
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { throwing->EndInvoke(failed); }));
    EXPECT_EQ("handler failed", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

TEST_F(ManagedRuntime_Delegate, CoroutineIteratorsStepThroughIEnumerator)
{
    Blinker* blinker = mr::New<Blinker>();
    ManagedObject* exception = nullptr;
    // The coroutine method itself is found and invoked by name, as the engine does.
    int32_t times = 3;
    void* arguments[] = {&times};
    // The target is the blinker and the one argument is the step count. The object returned is the
    // iterator, which the loop below drives.
    ManagedObject* iterator = mr::RuntimeInvoke(mr::ClassFindMethod(blinker->klass, "Blink", 1), blinker, arguments, 1, &exception);
    ASSERT_NE(nullptr, iterator);
    EXPECT_TRUE(mr::ClassIsSubclassOf(iterator->klass, mr::ClassOf<System::Collections::IEnumerator>()));
    EXPECT_TRUE(mr::ClassIsSubclassOf(iterator->klass, mr::ClassOf<System::IDisposable>()));
    EXPECT_EQ(mr::ClassOf<Blinker>(), iterator->klass->nestingClass);

    std::vector<int32_t> yielded;
    // MoveNext has to come before each read of Current. With times at 3 it yields the boxed values
    // 0, 1 and 2, and the fourth call returns false.
    while (mr::IteratorMoveNext(iterator).IsTrue())
        yielded.push_back(*static_cast<int32_t*>(mr::ObjectUnbox(mr::IteratorCurrent(iterator))));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), yielded);
    EXPECT_EQ(3, blinker->blinks);
    // A finished iterator stays finished: another MoveNext returns false again instead of
    // restarting.
    EXPECT_FALSE(mr::IteratorMoveNext(iterator).IsTrue());

    // Reset is not supported.
    ManagedMethod* reset = mr::ObjectGetVirtualMethod(iterator, mr::ClassFindMethod(mr::ClassOf<System::Collections::IEnumerator>(), "Reset", 0));
    // The record looked up on the interface was first resolved to the iterator's own
    // implementation, and that one is invoked here.
    mr::RuntimeInvokeNoArgs(reset, iterator, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("NotSupportedException", exception->klass->name);
}
