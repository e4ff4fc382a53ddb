// The one read and save path against what may stand under a file's name: FIFOs, devices, links,
// folders, huge files and files of another user, all made for real in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/AtomicFile.h"
#include "support/CleanState.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileRead;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Another user's uid, for files only root can give away.
constexpr uid_t kOtherUser = 65534;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What stands under a name, link or not, so that a test can tell it was left as it was.
struct Entry {
    fs::file_type type = fs::file_type::not_found;
    std::string linkText;  // a link's own text
    std::string content;   // a regular file's, or a link's target's when that is one
    bool operator==(const Entry&) const = default;
};

Entry Look(const fs::path& path) {
    Entry entry;
    std::error_code error;
    entry.type = fs::symlink_status(path, error).type();
    if (entry.type == fs::file_type::symlink) entry.linkText = fs::read_symlink(path, error);
    if (fs::is_regular_file(path, error)) entry.content = ReadFile(path.string());
    return entry;
}

class FileKindsTest : public ::testing::Test {
public:
    // Makers of what stands under a name, for the tables of cases.
    std::string Path(const std::string& name) const { return dir.File(name); }

    // A file of `bytes` bytes.
    void Sized(const std::string& name, size_t bytes) const {
        WriteFile(Path(name), std::string(bytes, 'x'));
    }
    void Fifo(const std::string& name) const { ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0); }
    void Link(const std::string& name, const std::string& target) const {
        fs::create_symlink(target, Path(name));
    }

protected:
    testsupport::CleanState clean;
    testsupport::TempDir dir{false};
};

TEST_F(FileKindsTest, ReadsARegularFileWithinTheLimitAndNothingElseWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(FileKindsTest&)> make;  // makes "f"
        FileRead outcome;
        const char* reason;  // part of the reason, "" for none
    };
    const std::vector<Case> cases = {
        {"regular", [](auto& t) { t.Sized("f", 10); }, FileRead::Read, ""},
        {"empty", [](auto& t) { t.Sized("f", 0); }, FileRead::Read, ""},
        {"one byte over", [](auto& t) { t.Sized("f", 17); }, FileRead::Refused, "larger than"},
        {"missing", [](auto&) {}, FileRead::Missing, ""},
        {"link to nothing", [](auto& t) { t.Link("f", "gone"); }, FileRead::Missing, ""},
        {"link to a regular file", [](auto& t) { t.Sized("real", 16), t.Link("f", "real"); },
         FileRead::Read, ""},
        {"FIFO", [](auto& t) { t.Fifo("f"); }, FileRead::Refused, "not a regular file"},
        {"link to a FIFO", [](auto& t) { t.Fifo("pipe"), t.Link("f", "pipe"); }, FileRead::Refused,
         "not a regular file"},
        {"link to /dev/zero", [](auto& t) { t.Link("f", "/dev/zero"); }, FileRead::Refused,
         "not a regular file"},
        {"folder", [](auto& t) { fs::create_directory(t.Path("f")); }, FileRead::Refused,
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry);
        c.make(*this);
        const std::string path = Path("f");
        // On a thread of its own, so that an open that waits for a writer fails the case
        // rather than the whole run: a writer of our own then lets it go.
        auto read = std::async(std::launch::async, [path] {
            std::string content;
            std::string reason;
            const FileRead outcome = platform::ReadFileCapped(path, 16, content, reason);
            return std::make_tuple(outcome, content, reason);
        });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the read waited for a writer";
        }
        const auto [outcome, content, reason] = read.get();
        EXPECT_EQ(outcome, c.outcome) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (outcome == FileRead::Read) {
            EXPECT_EQ(content, fs::is_regular_file(path) ? ReadFile(path) : "");
        } else {
            EXPECT_EQ(content, "");
        }
    }
}

// Whatever is no regular file of the user's alone stays as it was: no write, no rename, no
// temporary file left beside it, and the reason says what it is.
TEST_F(FileKindsTest, NeverWritesRenamesOrReplacesWhatIsNotTheUsersOwn) {
    struct Case {
        const char* name;
        std::function<void(FileKindsTest&)> make;  // makes "f"
        const char* reason;
        bool needsRoot = false;  // only root can give a file away
    };
    const std::vector<Case> cases = {
        {"FIFO", [](auto& t) { t.Fifo("f"); }, "not a regular file"},
        {"folder", [](auto& t) { fs::create_directory(t.Path("f")); }, "not a regular file"},
        {"link to /dev/null", [](auto& t) { t.Link("f", "/dev/null"); }, "not a regular file"},
        {"link to a FIFO", [](auto& t) { t.Fifo("pipe"), t.Link("f", "pipe"); },
         "not a regular file"},
        {"link to nothing", [](auto& t) { t.Link("f", "gone"); }, "No such file"},
        {"link to a file others may write",
         [](auto& t) {
             t.Sized("shared", 4), t.Link("f", "shared");
             ::chmod(t.Path("shared").c_str(), 0664);
         },
         "not the user's alone"},
        {"link to a file anyone may write",
         [](auto& t) {
             t.Sized("shared", 4), t.Link("f", "shared");
             ::chmod(t.Path("shared").c_str(), 0606);
         },
         "not the user's alone"},
        {"another user's file",
         [](auto& t) {
             t.Sized("f", 4);
             ASSERT_EQ(::chown(t.Path("f").c_str(), kOtherUser, kOtherUser), 0);
         },
         "another user's file", true},
        {"link to another user's file",
         [](auto& t) {
             t.Sized("theirs", 4), t.Link("f", "theirs");
             ::chmod(t.Path("theirs").c_str(), 0600);
             ASSERT_EQ(::chown(t.Path("theirs").c_str(), kOtherUser, kOtherUser), 0);
         },
         "not the user's alone", true},
        {"another user's link",
         [](auto& t) {
             t.Sized("mine", 4), t.Link("f", "mine");
             ::chmod(t.Path("mine").c_str(), 0600);
             ASSERT_EQ(::lchown(t.Path("f").c_str(), kOtherUser, kOtherUser), 0);
         },
         "a link of another user's", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry);
        c.make(*this);
        const std::string path = Path("f");
        const std::vector<std::string> names = Names(dir.Path());
        const Entry before = Look(path);

        std::string reason;
        EXPECT_FALSE(platform::SaveTarget(path, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        std::string error;
        EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &error));
        EXPECT_EQ(error, reason);
        EXPECT_FALSE(platform::SetFileAside(path, &error));
        EXPECT_EQ(error, reason);

        EXPECT_EQ(Names(dir.Path()), names);
        EXPECT_TRUE(Look(path) == before);
        if (before.type == fs::file_type::symlink && fs::is_regular_file(path)) {
            EXPECT_NE(ReadFile(fs::canonical(path).string()), "new");
        }
    }
}

// Dotfiles: the settings live in a folder of their own and are linked into place.
TEST_F(FileKindsTest, SavesThroughTheUsersLinkIntoItsTargetInItsOwnFolder) {
    fs::create_directories(dir.Path() / "dotfiles" / "plenko");
    fs::create_directory(dir.Path() / "config");
    const std::string target = Path("dotfiles/plenko/config.json");
    WriteFile(target, "old");
    ::chmod(target.c_str(), 0600);
    // A chain: a relative link to a link that names the file absolutely.
    fs::create_symlink(target, Path("dotfiles/current.json"));
    fs::create_symlink("../dotfiles/current.json", Path("config/config.json"));
    const std::string path = Path("config/config.json");
    const std::string real = fs::canonical(target).string();

    std::string reason;
    EXPECT_EQ(platform::SaveTarget(path, reason), real) << reason;
    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomically(path, "new", &error)) << error;
    EXPECT_EQ(fs::read_symlink(path), "../dotfiles/current.json");
    EXPECT_TRUE(fs::is_symlink(Path("dotfiles/current.json")));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The temporary file was made beside the target, and nothing is left of it anywhere.
    EXPECT_EQ(Names(dir.Path() / "config"), std::vector<std::string>{"config.json"});
    EXPECT_EQ(Names(dir.Path() / "dotfiles/plenko"), std::vector<std::string>{"config.json"});

    // A target set aside goes aside in its own folder; the links stay.
    const std::optional<std::string> aside = platform::SetFileAside(path, &error);
    ASSERT_TRUE(aside) << error;
    EXPECT_EQ(*aside, real + ".bak");
    EXPECT_EQ(ReadFile(*aside), "new");
    EXPECT_TRUE(fs::is_symlink(path));
}

}  // namespace
