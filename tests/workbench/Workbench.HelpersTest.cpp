/*
 * Tests the workbench helpers on fixed inputs and, where they read the machine, against what
 * uname, getifaddrs and getaddrinfo report within the test. The cases cover version resources,
 * operating-system and memory text, the local IPv4 address, abbreviation counted in UTF-8
 * characters, and delimited lists built from a string list or from a data packet's column. The
 * Show helpers pass their text to a callback, and the tests capture it there.
 */
#include "workbench/Workbench.Helpers.h"

#include "platform/data/DBClient.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

TEST(WorkbenchHelpersTest, VersionValuesAndText) {
    EXPECT_EQ(GetVersionInfoString("InternalName", QX_VERSION_SAMPLE_EXE), "QuorvelExportSE.exe");
    // An absent key, a file without version data and a missing file give empty text or a zero
    // version, not an error.
    EXPECT_EQ(GetVersionInfoString("LegalCopyright", QX_VERSION_SAMPLE_EXE), "");
    EXPECT_EQ(GetVersionInfoString("InternalName", QX_VERSION_PLAIN_EXE), "");
    EXPECT_EQ(GetVersionText(QX_VERSION_SAMPLE_EXE), "Version 5.3.0 (11)");
    EXPECT_EQ(GetVersionText(QX_VERSION_PLAIN_EXE), "Version 0.0.0 (0)");
    EXPECT_EQ(GetVersionText("/nonexistent/file"), "Version 0.0.0 (0)");
    // Seeded with 9 so that a zero sum shows all four outputs were written.
    int32_t a = 9, b = 9, c = 9, d = 9;
    GetFileVersionNumbers(QX_VERSION_PLAIN_EXE, a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0);
}

TEST(WorkbenchHelpersTest, OperatingSystemTextFollowsTheReleaseShape) {
    // A third number is read as the build and a '-' suffix after it as build text. A suffix right
    // after the minor is dropped, and an unparsable text or an oversized major gives 0.0.
    struct Case {
        const char* release;
        const char* text;
    } cases[] = {
        {"6.1.0-18-amd64", "Linux 6.1 (Build 0: 18-amd64)"},
        {"5.15.133.1-microsoft-standard-WSL2", "Linux 5.15 (Build 133: 1-microsoft-standard-WSL2)"},
        {"6.8.12", "Linux 6.8 (Build 12)"},
        {"6.8", "Linux 6.8"},
        {"6.8-rc1", "Linux 6.8"},
        {"", "Linux 0.0"},
        {"garbage", "Linux 0.0"},
        {"99999999999.1.2", "Linux 0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOSVersion("Linux", c.release), c.text) << c.release;

    utsname u{};
    // ShowOSVersion must match FormatOSVersion on the system's own name and release from uname,
    // and its text must start with that name.
    ASSERT_EQ(::uname(&u), 0);
    std::string shown;
    ShowOSVersion([&](const std::string& text) { shown = text; });
    EXPECT_EQ(shown, FormatOSVersion(u.sysname, u.release));
    EXPECT_EQ(shown.rfind(u.sysname, 0), 0u);
}

TEST(WorkbenchHelpersTest, MemoryInKilobytesWithThousandsSeparators) {
    // Bytes become whole kilobytes rounded down (1023 gives 0), grouped by commas. 64 << 40 bytes
    // is 2^36 KB, a count past 32 bits.
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},
        {1023, "0 KB"},
        {2096632ull * 1024, "2,096,632 KB"},
        {999ull * 1024, "999 KB"},
        {1000ull * 1024, "1,000 KB"},
        {64ull << 40, "68,719,476,736 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPhysicalMemory(c.bytes), c.text) << c.bytes;
    std::string shown;
    ShowPhysicalMemory([&](const std::string& text) { shown = text; });
    EXPECT_NE(shown, "0 KB");
    EXPECT_EQ(shown.substr(shown.size() - 3), " KB");
}

// The IPv4 addresses of this machine's interfaces.
std::vector<std::string> OwnAddresses() {
    // If getifaddrs fails the list is empty, so only a loopback address can pass the check below.
    std::vector<std::string> own;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return own;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        char text[INET_ADDRSTRLEN] = {};
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET &&
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                        sizeof text))
            own.push_back(text);
    }
    ::freeifaddrs(list);
    return own;
}

TEST(WorkbenchHelpersTest, LocalAddressIsLoopbackOrOneOfTheMachinesOwn) {
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // Only whether the name has an IPv4 address is kept, and the list is freed before the call
    // under test.
    const bool resolves = ::getaddrinfo(host, nullptr, &hints, &found) == 0 && found;
    if (found)
        ::freeaddrinfo(found);
    const std::string address = GetLocalIPAddress();
    if (!resolves) {
        EXPECT_EQ(address, "") << "the host name " << host << " has no IPv4 address";
        return;
    }
    in_addr parsed{};
    ASSERT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << "not an IPv4 address: " << address;
    const std::vector<std::string> own = OwnAddresses();
    const bool loopback = (ntohl(parsed.s_addr) >> 24) == 127;
    EXPECT_TRUE(loopback || std::find(own.begin(), own.end(), address) != own.end())
        << address << " is neither a loopback address nor one of this machine's";
}

TEST(WorkbenchHelpersTest, AbbreviateMiddleKeepsWithinMaxLen) {
    const std::string s50(50, 'x');
    // The digits repeat 0 to 9, so the kept pieces show their positions. substr(22, 19) and
    // substr(31, 19) are the last 19 characters of 41 and of 50.
    std::string digits;
    for (int i = 0; i < 50; ++i)
        digits += static_cast<char>('0' + i % 10);
    // Longer text keeps a head and a tail one character longer around "...", so maxLen 40 and 41
    // both give 18 + 3 + 19 = 40. Under four, only dots up to maxLen remain, and zero or less
    // gives an empty string.
    struct Case {
        std::string s;
        int maxLen;
        std::string expected;
    } cases[] = {
        {digits.substr(0, 40), 40, digits.substr(0, 40)},
        {digits.substr(0, 41), 40, digits.substr(0, 18) + "..." + digits.substr(22, 19)},
        {digits, 41, digits.substr(0, 18) + "..." + digits.substr(31, 19)},
        {"abcdef", 4, "...f"},
        {"abcdef", 5, "...f"},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
        {"abcdef", 1, "."},
        {"abcdef", 0, ""},
        {"abcdef", -5, ""},
        {"", 0, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        std::string got = AbbreviateMiddle(c.s, c.maxLen);
        EXPECT_EQ(got, c.expected) << c.s << " / " << c.maxLen;
        EXPECT_LE(static_cast<int>(got.size()), std::max(c.maxLen, 0));
    }
    EXPECT_EQ(AbbreviateMiddle(s50, 40).size(), 40u);
}

TEST(WorkbenchHelpersTest, AbbreviateMiddleCountsUtf8Characters) {
    // Two-, three- and four-byte characters each count once and are never cut.
    auto times = [](const std::string& c, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += c;
        return s;
    };
    const std::string e = "\u00e9", yen = "\u5186", note = "\U0001D11E";
    // The case with the 29-character ASCII prefix is 40 characters but 51 bytes and stays whole,
    // so the limit counts characters.
    struct Case {
        std::string s;
        int maxLen;
        std::string expected;
    } cases[] = {
        {times(e, 40), 40, times(e, 40)},
        {times(e, 41), 40, times(e, 18) + "..." + times(e, 19)},
        {times(yen, 20) + times("a", 21), 40, times(yen, 18) + "..." + times("a", 19)},
        {times("a", 21) + times(note, 20), 40, times("a", 18) + "..." + times(note, 19)},
        {"Export Customer Invoice No : " + times(e, 11), 40, "Export Customer Invoice No : " + times(e, 11)},
        {times(e, 6), 5, "..." + e},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbbreviateMiddle(c.s, c.maxLen), c.expected) << c.s << " / " << c.maxLen;
}

TEST(WorkbenchHelpersTest, DelimitedListsFromItems) {
    // Quoting doubles inner apostrophes. Unquoted, an empty first item leaves no mark, as "A;;B"
    // shows.
    struct Case {
        std::vector<std::string> items;
        char separator;
        bool quote;
        const char* text;
    } cases[] = {
        {{}, ',', true, ""},
        {{"A", "B'C"}, ',', true, "'A','B''C'"},
        {{"A", "B'C"}, ',', false, "A,B'C"},
        {{"", "A", "", "B"}, ';', false, "A;;B"},
        {{"", "A"}, ',', true, "'','A'"},
        {{"x"}, '|', true, "'x'"},
    };
    for (const auto& c : cases) {
        TStringList list;
        for (const auto& item : c.items)
            list.Add(item);
        EXPECT_EQ(BuildDelimitedList(c.separator, list, "", "CODE", false, c.quote), c.text) << c.text;
    }
}

TEST(WorkbenchHelpersTest, DelimitedListsFromADataPacketTextOrFile) {
    TClientDataSet ds;
    ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
    ds.CreateDataSet();
    for (const char* code : {"300-A01", "O'Brien", ""}) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(code);
        ds.Post();
    }
    const std::string packet = ds.XMLData();
    TStringList ignored;
    ignored.Add("not used");
    // Given packet text the list is ignored, and values come quoted with doubled apostrophes even
    // with quoting off.
    EXPECT_EQ(BuildDelimitedList(',', ignored, packet, "CODE", false, false), "'300-A01','O''Brien',''");

    TTempFolder folder("qx-delimited");
    const std::string tmpl = folder.Path();
    const std::string file = tmpl + "/codes.xml";
    ds.SaveToFile(file);
    // True reads the third argument as a file path, and the column name matches in any case.
    EXPECT_EQ(BuildDelimitedList(';', ignored, file, "code", true, false), "'300-A01';'O''Brien';''");
    // A missing column or a malformed packet raises EDatabaseError, and a missing file a broader
    // Exception.
    EXPECT_THROW(BuildDelimitedList(',', ignored, file, "Missing", true, false), EDatabaseError);
    EXPECT_THROW(BuildDelimitedList(',', ignored, tmpl + "/absent.xml", "Code", true, false), Exception);
    EXPECT_THROW(BuildDelimitedList(',', ignored, "<DATAPACKET", "Code", false, false), EDatabaseError);
}

} // namespace
