/*
 * Checks TStringList, the file byte helpers and TComponent against the platform behaviour they
 * reproduce. The string list tests cover line breaks, index errors, delimited and comma text in
 * both directions, name=value lines, sorted insertion under each duplicate rule, attached objects
 * with change events, and file round trips with their error messages. The file byte tests write
 * names up to the 255-byte limit over existing files and expect nothing left beside them. The
 * component tests use TProbe, which logs its destruction and every notification into the shared
 * gLog, to check the order of freeing and who is told.
 */
#include "platform/rtl/Classes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

TEST(StringListTest, TextReadsEveryLineBreakAndWritesCrLf) {
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\n\r", {"", ""}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    // CR, LF and CRLF each end a line, and a final break adds no empty line. LF followed by CR
    // counts as two breaks, so "\n\r" gives two empty lines. A NUL inside a line is kept as data.
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(list.ToVector(), c.lines) << c.text;
    }
    TStringList list;
    list.Add("x");
    list.Add("");
    list.Add("y");
    // Writing puts CRLF after every line including the last, so the empty middle line shows as two
    // breaks in a row.
    EXPECT_EQ(list.Text(), "x\r\n\r\ny\r\n");
}

TEST(StringListTest, IndexErrorsNameTheIndex) {
    TStringList list;
    list.Add("a");
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { (void)list.Strings(1); }, "List index out of bounds (1)"},
        {[&] { (void)list.Strings(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Delete(5); }, "List index out of bounds (5)"},
        {[&] { list.Insert(2, "x"); }, "List index out of bounds (2)"},
        {[&] { list.SetStrings(1, "x"); }, "List index out of bounds (1)"},
        {[&] { list.Move(0, 3); }, "List index out of bounds (3)"},
    };
    // Each call must throw EListError whose message carries the offending index. Insert at 2 is
    // past the end of a one-item list, and Move names its bad target 3 rather than the valid
    // source.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // A failed move keeps the item.
    EXPECT_EQ(list.ToVector(), Lines{"a"});
}

TEST(StringListTest, DelimitedTextReadsAsThePlatformDoes) {
    struct Case {
        const char* text;
        char delimiter;
        bool strict;
        Lines items;
    } cases[] = {
        {"a,b,c", ',', false, {"a", "b", "c"}},
        {"a b,c", ',', false, {"a", "b", "c"}}, // blanks separate too
        {"  a ,  b", ',', false, {"a", "b"}},
        {"a,,b", ',', false, {"a", "", "b"}},
        {"a,", ',', false, {"a", ""}},
        {",", ',', false, {"", ""}},
        {"", ',', false, {}},
        {"   ", ',', false, {}},
        {"\"a b\",c", ',', false, {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", ',', false, {"say \"hi\""}},
        {"\"open", ',', false, {"open"}},
        {"\"ab\"cd", ',', false, {"ab", "cd"}},
        {"a;b c;", ';', false, {"a", "b", "c", ""}},
        {"a b,c ", ',', true, {"a b", "c "}},
        {" a,,", ',', true, {" a", "", ""}},
        {"x\ty", ',', false, {"x", "y"}},
    };
    // In non-strict mode, blanks and tabs separate items and blanks around an item are dropped, so
    // all-blank text gives no items. A delimiter always ends an item, so a trailing one adds an
    // empty item. Quotes group blanks, a doubled quote stands for one, an unclosed quote runs to
    // the end, and text after a closing quote starts a new item. Strict mode splits only at the
    // delimiter and keeps blanks.
    for (const auto& c : cases) {
        TStringList list;
        list.SetDelimiter(c.delimiter);
        list.SetStrictDelimiter(c.strict);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(list.ToVector(), c.items) << c.text;
    }
    // NUL bytes are data, not the end of the text.
    TStringList list;
    // The NUL splits items the way a blank does, giving three items rather than stopping after a.
    list.SetDelimitedText(std::string("a\0b,c", 5));
    EXPECT_EQ(list.ToVector(), (Lines{"a", "b", "c"}));
}

TEST(StringListTest, DelimitedTextWritesWhatReadsBack) {
    struct Case {
        Lines items;
        bool strict;
        const char* text;
    } cases[] = {
        {{"a", "b"}, false, "a,b"},      {{"a b", "c"}, false, "\"a b\",c"},
        {{"a b", "c"}, true, "a b,c"},   {{"x,y"}, true, "\"x,y\""},
        {{"q\"q"}, false, "\"q\"\"q\""}, {{""}, false, "\"\""},
        {{"", ""}, false, ","},          {{}, false, ""},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetStrictDelimiter(c.strict);
        for (const auto& s : c.items)
            list.Add(s);
        // An item is quoted when reading would otherwise split or lose it: in non-strict mode one
        // with a blank, in strict mode only one with the delimiter, and always one holding a
        // quote, which is doubled. A single empty item becomes two quotes so it reads back as one
        // item, not none, while two empty items need only the comma.
        EXPECT_EQ(list.DelimitedText(), c.text);
        TStringList back;
        back.SetStrictDelimiter(c.strict);
        back.SetDelimitedText(list.DelimitedText());
        EXPECT_EQ(back.ToVector(), c.items.empty() ? Lines{} : c.items) << c.text;
    }
    // CommaText ignores the list's own delimiter settings and leaves them as they were.
    TStringList list;
    list.SetDelimiter(';');
    list.SetStrictDelimiter(true);
    // CommaText reads with a comma and blanks as separators whatever the settings, so the
    // semicolon stays inside b;c, and it writes with commas too.
    list.SetCommaText("a b;c,d");
    EXPECT_EQ(list.ToVector(), (Lines{"a", "b;c", "d"}));
    EXPECT_EQ(list.CommaText(), "a,b;c,d");
    EXPECT_EQ(list.Delimiter(), ';');
    EXPECT_TRUE(list.StrictDelimiter());
}

TEST(StringListTest, NamesAndValues) {
    TStringList list;
    list.SetText("Key=one\nother\nEmpty=\nx=a=b");
    EXPECT_EQ(list.Names(0), "Key");
    // A line without an equals sign has an empty name and value, and IndexOfName cannot find it.
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.Values("KEY"), "one");
    // The value starts after the first equals sign, so later ones belong to the value.
    EXPECT_EQ(list.Values("x"), "a=b");
    EXPECT_EQ(list.Values("Empty"), "");
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.ValueFromIndex(1), "");
    EXPECT_EQ(list.ValueFromIndex(3), "a=b");
    EXPECT_EQ(list.IndexOfName("other"), -1);
    EXPECT_EQ(list.IndexOfName("empty"), 2);
    // Setting an existing name replaces its value in place and an unknown name is appended. An
    // empty value deletes the line, as happens to x.
    list.SetValues("Key", "two");
    list.SetValues("New", "3");
    list.SetValues("x", "");
    EXPECT_EQ(list.ToVector(), (Lines{"Key=two", "other", "Empty=", "New=3"}));
    list.SetValueFromIndex(2, "v");
    EXPECT_EQ(list.Strings(2), "Empty=v");
    // Case sensitivity governs both name lookups and IndexOf, and switching it back restores
    // case-insensitive matches.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.Values("key"), "");
    EXPECT_EQ(list.IndexOf("OTHER"), -1);
    list.SetCaseSensitive(false);
    EXPECT_EQ(list.IndexOf("OTHER"), 1);
}

TEST(StringListTest, SortedListsKeepOrderAndDuplicateRules) {
    struct Case {
        TDuplicates duplicates;
        Lines result;
    } cases[] = {
        {TDuplicates::dupIgnore, {"a", "B", "c"}},
        {TDuplicates::dupAccept, {"a", "b", "B", "c"}}, // a new equal goes before the old
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetDuplicates(c.duplicates);
        list.SetSorted(true);
        // Each Add goes to its sorted place with case ignored. With dupIgnore the later b is
        // dropped as equal to B; with dupAccept it lands before B. Either way IndexOf C finds the
        // last item, 2 or 3.
        for (const char* s : {"c", "B", "a", "b"})
            list.Add(s);
        EXPECT_EQ(list.ToVector(), c.result);
        EXPECT_EQ(list.IndexOf("C"), static_cast<int>(c.result.size()) - 1);
        EXPECT_EQ(list.IndexOf("zz"), -1);
    }
    TStringList strict;
    strict.SetDuplicates(TDuplicates::dupError);
    strict.SetSorted(true);
    strict.Add("a");
    // Under dupError an equal string throws, and Insert(0, "z") on this sorted list throws too;
    // neither call adds an item.
    EXPECT_THROW(strict.Add("A"), EStringListError);
    EXPECT_THROW(strict.Insert(0, "z"), EStringListError);
    EXPECT_EQ(strict.Count(), 1);
    // Setting Sorted sorts what is there.
    TStringList later;
    later.SetCommaText("d,b,c");
    later.SetSorted(true);
    EXPECT_EQ(later.CommaText(), "b,c,d");
    int at;
    // Find returns false for an absent string and sets at to where it would go: ca sorts after c
    // and before d, giving 2.
    EXPECT_FALSE(later.Find("ca", at));
    EXPECT_EQ(at, 2);
}

TEST(StringListTest, ObjectsChangesAndAssign) {
    TStringList a;
    TObject o1, o2;
    a.AddObject("one", &o1);
    a.AddObject("two", &o2);
    // Exchange and Move carry each string's object along with it.
    a.Exchange(0, 1);
    EXPECT_EQ(a.Objects(0), &o2);
    EXPECT_EQ(a.Strings(0), "two");
    EXPECT_EQ(a.IndexOfObject(&o1), 1);
    a.Move(0, 1);
    EXPECT_EQ(a.Objects(1), &o2);
    int changes = 0;
    a.OnChange = [&](TStringList&) { ++changes; };
    // Changes made between BeginUpdate and EndUpdate raise OnChange once at the end; outside an
    // update each change raises it.
    a.BeginUpdate();
    a.Add("x");
    a.Add("y");
    a.EndUpdate();
    EXPECT_EQ(changes, 1);
    a.Delete(0);
    EXPECT_EQ(changes, 2);
    TStringList b;
    b.SetSorted(true);
    b.Add("zz");
    // Assign replaces b's items with a's, and b then reports unsorted, as a is.
    b.Assign(a);
    EXPECT_EQ(b.ToVector(), a.ToVector());
    EXPECT_FALSE(b.Sorted());
    // Adding a list to itself appends one copy of what it held when called, doubling the count.
    b.AddStrings(b);
    EXPECT_EQ(b.Count(), 2 * a.Count());
}

TEST(StringListTest, FilesRoundTripAndFailuresAreReported) {
    TTempFolder dir("rtl");
    TStringList list;
    list.SetText("first\nsecond \xC3\xA9");
    // SaveToFile ends every line with CRLF, including the last, and writes the bytes unchanged.
    list.SaveToFile(dir / "a.txt");
    std::ifstream in(dir / "a.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "first\r\nsecond \xC3\xA9\r\n");
    TStringList back;
    back.LoadFromFile(dir / "a.txt");
    EXPECT_EQ(back.ToVector(), list.ToVector());

    back.Add("kept");
    try {
        // The message quotes the path and appends the system's reason. The list keeps its three
        // items because a failed load changes nothing.
        back.LoadFromFile(dir / "missing.txt");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot open file \"" + (dir / "missing.txt") + "\". No such file or directory");
    }
    EXPECT_EQ(back.Count(), 3); // a failed load leaves the list alone
    EXPECT_THROW(list.SaveToFile(dir / "no/such/dir.txt"), EFCreateError);
    // Saving over a file leaves no side file behind and keeps the file's mode.
    std::filesystem::permissions(dir / "a.txt", std::filesystem::perms(0640));
    back.SaveToFile(dir / "a.txt");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_EQ(std::filesystem::status(dir / "a.txt").permissions(), std::filesystem::perms(0640));
    // A device is written in place, never replaced by a file.
    if (access("/dev/full", W_OK) == 0) {
        try {
            list.SaveToFile("/dev/full");
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"/dev/full\". No space left on device");
        }
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    // A folder where the file is expected is named with the system's reason, as the platform has it.
    try {
        back.LoadFromFile(dir.Path());
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.Path() + "\". Is a directory");
    }
}

TEST(FileBytesTest, EveryLegalFileNameCanBeWrittenWhole) {
    TTempFolder dir("rtl");
    std::string accents; // 127 two-byte characters: a cut name must not end inside one
    for (int i = 0; i < 127; ++i)
        accents += "\xC3\xA9";
    // Names of 247 and 248 bytes sit either side of where adding the eight-byte suffix passed to
    // TempNameBeside below reaches 255, the longest case.
    const std::string cases[] = {"a", std::string(247, 'n'), std::string(248, 'n'), std::string(255, 'n'),
                                 accents + "n"};
    for (const std::string& name : cases) {
        const std::string path = dir.Path() + "/" + name;
        WriteFileBytes(path, "first");
        // Each name is written twice, so the second write goes over an existing file, and the
        // folder must then hold only that file.
        WriteFileBytes(path, "second"); // over an existing file too
        EXPECT_EQ(ReadFileBytes(path), "second") << name.size();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << name.size();
        std::filesystem::remove(path);
    }
    // A name the file system cannot hold is its error, and nothing is left behind.
    try {
        // 256 bytes is past the file system's name limit, so the system's reason appears in the
        // error and the folder stays empty.
        WriteFileBytes(dir.Path() + "/" + std::string(256, 'n'), "x");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find("File name too long"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    EXPECT_EQ(TempNameBeside("f/a.b", ".~XXXXXX"), "f/a.b.~XXXXXX");
    // The name is 255 bytes, 127 two-byte characters plus n. Making room for the 8-byte suffix
    // leaves 247 bytes, which would end inside a character, so the cut falls back to 246 and the
    // result is 254 bytes.
    EXPECT_EQ(TempNameBeside("f/" + accents + "n", ".~XXXXXX"), "f/" + accents.substr(0, 246) + ".~XXXXXX");
}

// ---- components

std::vector<std::string> gLog;

// Logs "free" plus its name when destroyed, and each notification as its name, + or -, and the
// other component's name. It clears watched when told that component is being removed, so the
// pointer never outlives its target.
class TProbe : public TComponent {
    QX_CLASS(TProbe, TComponent)
public:
    explicit TProbe(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TProbe() override { gLog.push_back("free " + Name()); }
    TComponent* watched = nullptr;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        gLog.push_back(Name() + (op == opInsert ? " +" : " -") + c->Name());
        if (op == opRemove && c == watched)
            watched = nullptr;
    }
};

// Adds one class level below TProbe, so class references and InheritsFrom can be checked across a
// real hierarchy.
class TProbeChild : public TProbe {
    QX_CLASS(TProbeChild, TProbe)
public:
    using TProbe::TProbe;
};

TEST(ComponentTest, OwnerFreesOwnedComponentsAndTellsEveryone) {
    gLog.clear();
    {
        auto owner = MakeComponent<TProbe>();
        owner->SetName("Owner");
        auto* a = NewComponent<TProbe>(owner.get());
        a->SetName("A");
        auto* b = NewComponent<TProbe>(owner.get());
        b->SetName("b");
        EXPECT_EQ(owner->ComponentCount(), 2);
        EXPECT_EQ(owner->Components(1), b);
        EXPECT_EQ(b->ComponentIndex(), 1);
        // FindComponent matches names ignoring case, and an index past the last component throws
        // EListError.
        EXPECT_EQ(owner->FindComponent("a"), a);
        EXPECT_EQ(owner->FindComponent("B"), b);
        EXPECT_EQ(owner->FindComponent("c"), nullptr);
        EXPECT_THROW(owner->Components(2), EListError);
        // FreeAndNil frees a, nulls the pointer and takes a out of its owner, leaving one
        // component.
        FreeAndNil(a);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(owner->ComponentCount(), 1);
        // Once the owner's TProbe destructor body has run, virtual calls on it reach only
        // TComponent's Notification, so the owner logs nothing about b. b is told of its own
        // removal, logging "b -b", before it is freed.
        gLog.clear();
    }
    // The owner's own destructor has run when its components go; they still hear of each other.
    EXPECT_EQ(gLog, (Lines{"free Owner", "b -b", "free b"}));
}

TEST(ComponentTest, FreeNotificationReachesHoldersOutsideTheOwner) {
    gLog.clear();
    auto holder = MakeComponent<TProbe>();
    holder->SetName("Holder");
    {
        auto form = MakeComponent<TProbe>();
        form->SetName("Form");
        auto* field = NewComponent<TProbe>(form.get());
        field->SetName("Field");
        holder->watched = field;
        // FreeNotification lets a component outside Field's owner hear when Field goes. Freeing
        // Form frees Field, and Holder's Notification then clears watched.
        field->FreeNotification(holder.get());
        gLog.clear();
    }
    EXPECT_EQ(holder->watched, nullptr);
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "Holder -Field"), gLog.end());
    // A holder that goes first is forgotten: the watched one later has nobody to tell.
    auto target = MakeComponent<TProbe>();
    {
        auto shortLived = MakeComponent<TProbe>();
        // shortLived asks to hear about target and is freed first, so target must drop it and
        // later has nobody to notify.
        target->FreeNotification(shortLived.get());
    }
    gLog.clear();
    target.reset();
    // No names were set, so the only line is target's own destruction with an empty name.
    EXPECT_EQ(gLog, (Lines{"free "}));
}

TEST(ComponentTest, NamesAreCheckedAndOwnershipMoves) {
    auto owner = MakeComponent<TComponent>();
    auto* a = NewComponent<TComponent>(owner.get());
    a->SetName("Edit1");
    auto* b = NewComponent<TComponent>(owner.get());
    struct Case {
        const char* name;
        const char* message;
    } bad[] = {
        {"edit1", "A component named edit1 already exists"},
        {"1abc", "'1abc' is not a valid component name"},
        {"a b", "'a b' is not a valid component name"},
    };
    // Names must be unique within the owner ignoring case, must not start with a digit or contain
    // a blank, and each refusal leaves b unnamed; _x2 below is accepted.
    for (const auto& c : bad) {
        try {
            b->SetName(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(b->Name(), "");
    a->SetName("EDIT1"); // its own name in other case is fine
    b->SetName("_x2");

    auto other = MakeComponent<TComponent>();
    // Inserting b into another owner moves it there and out of the first owner's list.
    other->InsertComponent(b);
    EXPECT_EQ(b->Owner(), other.get());
    EXPECT_EQ(owner->ComponentCount(), 1);
    // a is owned by owner, so making a the owner of owner is refused. clash is refused because its
    // name matches EDIT1 ignoring case, and it stays unowned.
    EXPECT_THROW(a->InsertComponent(owner.get()), EComponentError);
    auto clash = MakeComponent<TComponent>();
    clash->SetName("edit1");
    EXPECT_THROW(owner->InsertComponent(clash.get()), EComponentError);
    EXPECT_EQ(clash->Owner(), nullptr);
    other->RemoveComponent(b);
    EXPECT_EQ(b->Owner(), nullptr);
    // After RemoveComponent nothing owns b, so the test frees it itself.
    std::unique_ptr<TComponent> freed(b);
}

TEST(ComponentTest, ClassReferencesCreateWithAnOwnerAndInterfacesDoNotCount) {
    auto owner = MakeComponent<TComponent>();
    TComponentClass cls = &TProbeChild::StaticClass();
    // Create through a class reference builds the referenced derived class, with the given owner.
    TComponent* made = cls->Create(owner.get());
    EXPECT_EQ(made->ClassName(), "TProbeChild");
    EXPECT_EQ(made->Owner(), owner.get());
    EXPECT_TRUE(made->InheritsFrom(&TProbe::StaticClass()));
    EXPECT_EQ(made->ComponentClass(), cls);
    // Class chosen at run time through the base class reference.
    TComponentClass base = owner->ComponentClass();
    // An owner's own ComponentClass works as a reference too. With no owner the caller must free
    // the result, hence the unique_ptr.
    std::unique_ptr<TComponent> plain(base->Create(nullptr));
    EXPECT_EQ(plain->ClassName(), "TComponent");
    {
        IInterfacePtr ref(static_cast<IInterface*>(made));
        IInterfacePtr copy = ref;
        // made does not count interface references: _AddRef and _Release return -1, so dropping
        // ref and copy at block end leaves it alive and still owned.
        EXPECT_EQ(made->_AddRef(), -1);
        EXPECT_EQ(made->_Release(), -1);
    }
    EXPECT_EQ(owner->ComponentCount(), 1); // still alive after the references went
}

} // namespace
