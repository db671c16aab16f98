#include "core/settings/PreferencesPathCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marquelo {
namespace {

class PreferencesPathCheckTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    std::string dir;
    std::string file;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.filePath(QStringLiteral("folder")).toStdString();
        file = tmp.filePath(QStringLiteral("photo.jpg")).toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

enum class Entry { Empty, Directory, File, Missing };

struct Row {
    Entry entry;
    unsigned bits;
    const char* expected; // nullptr: accepted; "%s" stands for the path
};

// One row per line of the rule: what the entry is, what it must be, and the verdict.
const Row kRows[] = {
    {Entry::Empty, PathNotBlank, "This item cannot be blank"},
    {Entry::Empty, PathNotBlank | PathMustBeDirectory, "This item cannot be blank"},
    {Entry::Empty, PathMustBeDirectory, nullptr},
    {Entry::Empty, 0, nullptr},
    {Entry::Directory, PathMustBeDirectory, nullptr},
    {Entry::Directory, PathMustBeDirectory | PathNotBlank, nullptr},
    {Entry::Directory, PathMustBeFile, "'%s' is a directory, not a file"},
    {Entry::Directory, PathNotDirectory | PathNotBlank, "'%s' is a directory, not a file"},
    {Entry::Directory, PathNotBlank, nullptr},
    {Entry::File, PathMustBeFile, nullptr},
    {Entry::File, PathMustBeDirectory, "'%s' is a file, not a directory"},
    {Entry::File, PathNotDirectory | PathNotBlank, nullptr},
    {Entry::File, 0, nullptr},
    {Entry::Missing, PathMustBeFile, "'%s' does not exist"},
    {Entry::Missing, PathMustBeDirectory, "'%s' does not exist"},
    {Entry::Missing, PathNotBlank | PathNotDirectory, nullptr},
    {Entry::Missing, 0, nullptr},
};

TEST_F(PreferencesPathCheckTest, FollowsTheRuleForEveryKindOfEntry)
{
    for (const Row& row : kRows) {
        std::string path;
        switch (row.entry) {
        case Entry::Empty: break;
        case Entry::Directory: path = dir; break;
        case Entry::File: path = file; break;
        case Entry::Missing: path = tmp.filePath(QStringLiteral("nothing here")).toStdString(); break;
        }
        std::optional<std::string> expected;
        if (row.expected) {
            std::string text = row.expected;
            if (const auto at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, path);
            expected = text;
        }
        EXPECT_EQ(checkPreferencePath(path, row.bits), expected) << "entry " << int(row.entry) << " bits " << row.bits;
    }
}

TEST_F(PreferencesPathCheckTest, UnreadableNamesCountAsMissingAndAreQuotedAsTyped)
{
    const std::string longPath = "/" + std::string(5000, 'a');
    EXPECT_EQ(checkPreferencePath(longPath, PathMustBeDirectory), "'" + longPath + "' does not exist");
    const std::string odd = tmp.filePath(QStringLiteral("100%1 %s")).toStdString();
    EXPECT_EQ(checkPreferencePath(odd, PathMustBeDirectory), "'" + odd + "' does not exist");
}

TEST_F(PreferencesPathCheckTest, BareProgramNamesAreFoundAsTheLauncherFindsThem)
{
    // "sh" is on PATH on every system the program runs on.
    EXPECT_EQ(checkPreferencePath("sh", PathMustBeFile), std::nullopt);
    EXPECT_EQ(checkPreferencePath("marquelo-no-such-program", PathMustBeFile),
              "'marquelo-no-such-program' does not exist");
    // Beside the program first: a tool installed with it needs no PATH entry.
    const std::string programDir = tmp.path().toStdString();
    EXPECT_EQ(checkPreferencePath("photo.jpg", PathMustBeFile, programDir), std::nullopt);
    EXPECT_EQ(resolveProgramFile("photo.jpg", programDir), file);
    // A name with a separator is that path and nothing else.
    EXPECT_EQ(resolveProgramFile("./marquelo-no-such-program", programDir), "");
    EXPECT_EQ(resolveProgramFile(file, {}), file);
    EXPECT_EQ(resolveProgramFile("", programDir), "");
}

// The page address goes into every page made while it is set, so only a plain http(s) address passes.
TEST(PageBaseUrlCheck, OnlyHttpAddressesWithAServerPass)
{
    for (const char* good : {"", "https://example.org", "http://example.org/photos/", "https://example.org:8443/a%20b",
                             "HTTPS://Example.org/Fotos"})
        EXPECT_EQ(checkPageBaseUrl(good), std::nullopt) << good;
    for (const char* bad :
         {"example.org/photos", "ftp://example.org/photos", "file:///home/me/pages", "https://", "javascript:alert(1)",
          "https://me:secret@example.org/", "https://example.org/?a=1", "https://example.org/#top",
          "https://example.org/my photos", "https://exa\nmple.org", "/srv/www"}) {
        const auto message = checkPageBaseUrl(bad);
        ASSERT_TRUE(message) << bad;
        EXPECT_NE(message->find(std::string("'") + bad + "'"), std::string::npos) << *message;
    }
}

} // namespace
} // namespace marquelo
