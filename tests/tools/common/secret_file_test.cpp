// The key file read only when it is a regular file of exactly the key's size: nothing is read
// from a FIFO (which would wait for a writer), a device or a folder, nor from a file of another
// size (/dev/zero would never end); whether others may read it.
#include "tools/common/secret_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/workspace.h"

namespace {

using kvztest::Workspace;

TEST(SecretFile, ReadsOnlyARegularFileOfTheKeysSize) {
  Workspace folder;
  ASSERT_EQ(::mkfifo(folder.pathOf("fifo").c_str(), 0600), 0);
  folder.write("key", std::string(32, 'k'));
  folder.write("short", std::string(31, 'k'));
  folder.write("long", std::string(33, 'k'));
  folder.write("shared", std::string(32, 's'));
  ASSERT_EQ(::chmod(folder.pathOf("key").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(folder.pathOf("shared").c_str(), 0644), 0);
  const struct {
    std::string path;
    SecretFile outcome;
    long long size;  // wrongSize: the size found
    bool exposed;
  } cases[] = {
      {folder.pathOf("key"), SecretFile::read, 0, false},
      {folder.pathOf("shared"), SecretFile::read, 0, true},
      {folder.pathOf("short"), SecretFile::wrongSize, 31, false},
      {folder.pathOf("long"), SecretFile::wrongSize, 33, false},
      {folder.pathOf("fifo"), SecretFile::notRegular, 0, false},
      {"/dev/zero", SecretFile::notRegular, 0, true},
      {folder.path(), SecretFile::notRegular, 0, false},
      {folder.pathOf("missing"), SecretFile::missing, 0, false},
  };
  for (const auto& c : cases) {
    std::string bytes = "left from before";
    SecretFileFacts facts;
    EXPECT_EQ(readSecretFile(c.path, 32, bytes, facts), c.outcome) << c.path;
    EXPECT_EQ(bytes, c.outcome == SecretFile::read
                         ? folder.read(c.path.substr(folder.path().size() + 1))
                         : "")
        << c.path;
    if (c.outcome == SecretFile::wrongSize) EXPECT_EQ(facts.size, c.size) << c.path;
    if (c.outcome == SecretFile::read || c.path == "/dev/zero") {
      EXPECT_EQ(facts.exposed, c.exposed) << c.path;
    }
  }
}

}  // namespace
