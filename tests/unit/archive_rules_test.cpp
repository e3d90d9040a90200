/*
 * Tests the payload's naming and placement rules. member_relative_components turns one entry name
 * into path components below the target, or throws InstallerError. place_members checks a whole
 * member list for compression method, encryption, duplicates that differ only in letter case, and
 * file/folder clashes. utf16_length counts code units. Most tests compare the exact message text
 * or the returned components, so a change of wording or of the splitting rules shows up here.
 */
#include "extract/archive_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "install/identity.h"
#include "system/error.h"

namespace zv {
namespace {

// The refusal of *name*, or "" when it is accepted.
std::string refusal_of(const std::string& name) {
    // Only InstallerError is caught: any other exception from member_relative_components escapes
    // and fails the calling test instead of being read as a refusal.
    try {
        // The components are discarded; only whether the call throws matters here.
        member_relative_components(name, PRODUCT_NAME);
        return "";
    } catch (const InstallerError& failure) {
        return failure.what();
    }
}

// The prefix quotes the full entry name, while each problem quotes only the offending component,
// e.g. "apps./Zorvik Quor.exe" is reported as "\"apps.\" ends with a dot"; superscript digits 1 to
// 3 count as device digits too.
TEST(MemberNames, NamesWindowsCannotStoreAreRefusedNamingTheMember) {
    const std::pair<std::string, std::string> refused[] = {
        {"apps/Zorvik Quor.exe.", "\"Zorvik Quor.exe.\" ends with a dot"},
        {"apps/Zorvik Quor.exe ", "\"Zorvik Quor.exe \" ends with a space"},
        {"apps./Zorvik Quor.exe", "\"apps.\" ends with a dot"},
        {"Zorvik Velnor /apps/a.exe", "\"Zorvik Velnor \" ends with a space"},
        {"assets/...", "\"...\" ends with a dot"},
        {"assets/aux.js", "\"aux.js\" is the name of a device"},
        {"assets/nul.cfg", "\"nul.cfg\" is the name of a device"},
        {"nul.tar.gz", "\"nul.tar.gz\" is the name of a device"},
        {"assets/NUL .txt", "\"NUL .txt\" is the name of a device"},
        {"CON/readme.txt", "\"CON\" is the name of a device"},
        {"logs/prn", "\"prn\" is the name of a device"},
        {"logs/ConIn$.log", "\"ConIn$.log\" is the name of a device"},
        {"logs/CONOUT$", "\"CONOUT$\" is the name of a device"},
        {"ports/com1.txt", "\"com1.txt\" is the name of a device"},
        {"ports/COM9", "\"COM9\" is the name of a device"},
        {"ports/lpt5.doc", "\"lpt5.doc\" is the name of a device"},
        {"ports/COM\u00b9.txt", "\"COM\u00b9.txt\" is the name of a device"},
        {"ports/com\u00b2", "\"com\u00b2\" is the name of a device"},
        {"ports/LPT\u00b3.x", "\"LPT\u00b3.x\" is the name of a device"},
        {"assets/a<b.txt", "\"a<b.txt\" contains the character \"<\""},
        {"assets/a>b.txt", "\"a>b.txt\" contains the character \">\""},
        {"assets/say \"hi\".txt", "\"say \"hi\".txt\" contains the character \"\"\""},
        {"assets/a|b.txt", "\"a|b.txt\" contains the character \"|\""},
        {"assets/why?.txt", "\"why?.txt\" contains the character \"?\""},
        {"assets/*.txt", "\"*.txt\" contains the character \"*\""},
        {"assets/bell\x07.txt", "\"bell\\x07.txt\" contains a control character"},
        {"assets/line\nbreak.txt", "\"line\\x0Abreak.txt\" contains a control character"},
        {"assets/tab\t.txt", "\"tab\\x09.txt\" contains a control character"},
    };
    // The expected text is rebuilt from each name, so only the entry name needs escaping; the
    // problem strings already carry their own \xNN forms.
    for (const auto& [name, problem] : refused) {
        // Control characters are shown as \xNN, so that the message keeps its lines.
        std::string shown;
        for (const char c : name) {
            // Eight bytes leave room for the four characters of \xNN and the terminator; for
            // example '\n' (10) becomes "\x0A", as the line-break case expects.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            shown +=
                static_cast<unsigned char>(c) < 0x20 ? std::string(escaped) : std::string(1, c);
        }
        EXPECT_EQ(refusal_of(name), "The installer payload is damaged: the entry \"" + shown +
                                        "\" has a name that Windows cannot store: " + problem + ".")
            << name;
    }
}

// These cases show where the rules stop: the top folder and a leading "./" are dropped,
// backslashes split like slashes, device names match only a whole stem (console, COM10, xcom1
// pass), superscript 4 is no device digit, and a leading space or dot is allowed.
TEST(MemberNames, OrdinaryNamesLandBelowTheTarget) {
    const std::pair<std::string, std::vector<std::string>> accepted[] = {
        {"Zorvik Velnor/apps/Zorvik Quor.exe", {"apps", "Zorvik Quor.exe"}},
        {"apps\\Zorvik Quor.exe", {"apps", "Zorvik Quor.exe"}},
        {"./Zorvik Velnor/", {}},
        {"assets/console.txt", {"assets", "console.txt"}},
        {"auxiliary/nullable.js", {"auxiliary", "nullable.js"}},
        {"ports/COM10.txt", {"ports", "COM10.txt"}},
        {"ports/LPT.txt", {"ports", "LPT.txt"}},
        {"ports/COM\u2074.txt", {"ports", "COM\u2074.txt"}},
        {"ports/xcom1.txt", {"ports", "xcom1.txt"}},
        {"assets/.hidden", {"assets", ".hidden"}},
        {"assets/a.b.c", {"assets", "a.b.c"}},
        {"assets/ leading space.txt", {"assets", " leading space.txt"}},
        {"assets/caf\u00e9 \u2713 $%&'()+,;=@[]^`{}~.txt",
         {"assets", "caf\u00e9 \u2713 $%&'()+,;=@[]^`{}~.txt"}},
    };
    for (const auto& [name, components] : accepted) {
        EXPECT_EQ(refusal_of(name), "") << name;
        // The components are compared only for an accepted name; otherwise the call below would
        // throw out of the test and hide the remaining cases.
        if (refusal_of(name).empty()) {
            EXPECT_EQ(member_relative_components(name, PRODUCT_NAME), components) << name;
        }
    }
}

TEST(PlaceMembers, OnlyStoredAndDeflatedPlainFilesAreAccepted) {
    // Only the last two fields, compression method and encryption, vary; the rest stay fixed so
    // that those two alone decide the outcome.
    const auto member = [](std::uint16_t method, std::uint16_t encryption) {
        return ZipMember{"Zorvik Velnor/apps/Zorvik Quor.exe", false, 10, 0, method, encryption};
    };
    const std::string entry = "the entry \"Zorvik Velnor/apps/Zorvik Quor.exe\"";
    // Many expected texts stop early, after the method name and a semicolon, because the check
    // below only matches the start of the message.
    const std::pair<ZipMember, std::string> refused[] = {
        {member(14, 0), entry + " is compressed with LZMA; only stored and deflated entries"},
        {member(12, 0), entry + " is compressed with BZIP2;"},
        {member(9, 0), entry + " is compressed with Deflate64;"},
        {member(93, 0), entry + " is compressed with Zstandard;"},
        {member(95, 0), entry + " is compressed with XZ;"},
        {member(98, 0), entry + " is compressed with PPMd;"},
        {member(6, 0), entry + " is compressed with Implode;"},
        {member(77, 0), entry + " is compressed with the unknown method 77;"},
        {member(8, 1), entry + " is encrypted with ZipCrypto; entries must not be encrypted."},
        {member(8, 0x0103), entry + " is encrypted with AES-256;"},
        {member(0, 0x0101), entry + " is encrypted with AES-128;"},
        {member(8, 0xFFFF), entry + " is encrypted with an encryption method"},
    };
    for (const auto& [one, expected] : refused) {
        try {
            // The member follows an entry for the top folder; if place_members returns,
            // ADD_FAILURE records the case and the loop goes on to the next one.
            place_members({{"Zorvik Velnor/", true, 0, 0, 0, 0}, one}, PRODUCT_NAME);
            ADD_FAILURE() << expected << " was accepted";
        } catch (const InstallerError& failure) {
            const std::string message = failure.what();
            // rfind from position 0 can only match at 0, so this is a starts-with test.
            EXPECT_EQ(message.rfind("The installer payload cannot be unpacked: " + expected, 0), 0u)
                << message;
        }
    }
    // What is never read does not matter: folders, and the top folder itself.
    EXPECT_NO_THROW(place_members({{"apps/", true, 0, 0, 14, 1},
                                   {"Zorvik Velnor", false, 0, 0, 14, 0},
                                   member(0, 0),
                                   member(8, 0)},
                                  PRODUCT_NAME));
}

// Letter case is ignored even for accented letters (É against é), so members 0, 2 and 4 land on
// one path and each earlier one is marked superseded; folders 1 and 5 collide the same way but are
// never superseded.
TEST(PlaceMembers, FilesWindowsTakesForOneLandOnceAndTheLastWins) {
    const auto file = [](const char* name) { return ZipMember{name, false, 1, 0, 8, 0}; };
    const auto folder = [](const char* name) { return ZipMember{name, true, 0, 0, 0, 0}; };
    const std::vector<ZipMember> members = {
        file("apps/Zorvik Quor.exe"),                // 0: replaced by 2
        folder("apps/"),                             // 1
        file("APPS\\zorvik quor.EXE"),               // 2: replaced by 4
        file("apps/Zorvik Kelvane.exe"),             // 3
        file("Zorvik Velnor/apps/ZORVIK QUOR.exe"),  // 4: wins
        folder("APPS/"),                             // 5
        file("assets/\u00c9t\u00e9.txt"),            // 6: replaced by 7
        file("assets/\u00e9T\u00c9.txt"),            // 7
        file("zorvik velnor/apps/Zorvik Quor.exe"),  // 8: another folder
    };
    const std::vector<MemberPlacement> placed = place_members(members, PRODUCT_NAME);
    // There is one placement per member, in input order, so the indexes match the comments of the
    // list.
    ASSERT_EQ(placed.size(), members.size());
    std::vector<bool> superseded;
    for (const MemberPlacement& placement : placed) {
        superseded.push_back(placement.superseded);
    }
    EXPECT_EQ(superseded,
              (std::vector<bool>{true, false, true, false, false, false, true, false, false}));
    EXPECT_EQ(placed[4].components, (std::vector<std::string>{"apps", "ZORVIK QUOR.exe"}));
    // Both spellings give the same file_identity, which is why member 0 was superseded and member
    // 4 kept its own spelling.
    EXPECT_EQ(file_identity(placed[0].components), file_identity(placed[4].components));
}

// Windows cannot hold a file and a folder of one path, in any letter case: whichever comes first,
// the file is refused.
TEST(PlaceMembers, AFileWhereOtherEntriesNeedAFolderIsRefused) {
    const auto file = [](const char* name) { return ZipMember{name, false, 1, 0, 8, 0}; };
    const auto folder = [](const char* name) { return ZipMember{name, true, 0, 0, 0, 0}; };
    struct Case {
        std::vector<ZipMember> members;
        std::string file;  // the entry refused; empty when the list is fine
    };
    // Clashes are found in either order and at any depth, and the file is the entry reported;
    // "doc" against "docs.txt" shows that only a whole component clashes.
    const Case cases[] = {
        {{file("docs"), file("docs/readme.txt")}, "docs"},
        {{file("docs/readme.txt"), file("docs")}, "docs"},
        {{file("docs/guide/en/a.txt"), file("Zorvik Velnor/DOCS/Guide")},
         "Zorvik Velnor/DOCS/Guide"},
        {{file("docs"), folder("docs/")}, "docs"},
        {{folder("Docs\\"), file("dOCS")}, "dOCS"},
        {{file("apps/Zorvik Quor.exe"), file("APPS/Zorvik Quor.exe/x.txt")},
         "apps/Zorvik Quor.exe"},
        {{file("docs.txt"), file("docs/readme.txt"), folder("doc/"), file("doc.txt")}, ""},
        {{file("Zorvik Velnor"), folder("Zorvik Velnor/")}, ""},  // lands nowhere
    };
    for (const Case& c : cases) {
        // The trace names the first and last member so that a failure points to its case.
        SCOPED_TRACE(c.members.front().name + ", " + c.members.back().name);
        try {
            place_members(c.members, PRODUCT_NAME);
            // Reaching here with a non-empty c.file means that a clash went unnoticed.
            EXPECT_EQ(c.file, "") << "accepted";
        } catch (const InstallerError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "The installer payload is damaged: the entry \"" + c.file +
                          "\" is a file where other entries need a folder of that name.");
        }
    }
}

// Characters beyond U+FFFF such as U+1F600 count as two code units; é and the two CJK characters
// count as one each.
TEST(Utf16Length, CountsWhatWindowsCounts) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},           {"C:\\Zorvik Velnor", 16}, {"caf\u00e9", 4}, {"\u6587\u4ef6", 2},
        {"\U0001F600", 2}, {"a\U0001F600b", 4},       {"\xff\xfe", 2},
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(utf16_length(text), length) << text;
    }
}

// Random member names either are refused or land inside the target.
TEST(MemberRelativeComponents, RandomNamesNeverLeaveTheTarget) {
    const std::vector<std::string> pieces = {
        "a",        "..",  ".",    "",  "/",  "\\", "C:", ":", "Zorvik Velnor",
        "\xc3\xa9", "...", "a..b", " ", "//", "~"};
    // The fixed seed makes the 20000 names the same on every run, so a failing name can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        // Each name joins 0 to 6 pieces, so empty names, doubled separators, "." and ".." runs and
        // drive-like prefixes all occur.
        for (int n = static_cast<int>(random() % 7); n > 0; --n) {
            name += pieces[random() % pieces.size()];
        }
        std::vector<std::string> components;
        try {
            components = member_relative_components(name, PRODUCT_NAME);
        } catch (const InstallerError&) {
            // A refusal is an allowed outcome; only accepted names are checked below.
            continue;
        }
        for (const std::string& component : components) {
            EXPECT_FALSE(component.empty() || component == "." || component == "..") << name;
            EXPECT_EQ(component.find_first_of("/\\:"), std::string::npos) << name;
        }
    }
}

}  // namespace
}  // namespace zv
