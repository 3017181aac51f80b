// SHA-256 digests against the standard's own examples, of texts and of whole files.
#include "platform/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/workspace.h"

namespace kvztest {
namespace {

struct Example {
  std::string message;
  const char* digest;
};

// The lengths exercise the padding: 56 bytes leave too little of a 64-byte block for the end mark
// and the length, so a second block is needed, and a million bytes fill exactly 15625 blocks.
const Example examples[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Digest, OfTextsAndFilesIsTheStandardsSha256) {
  Workspace workspace;
  for (const Example& example : examples) {
    // Cut to 20 characters so that a failure does not print the million-byte message.
    SCOPED_TRACE(example.message.substr(0, 20));
    EXPECT_EQ(std::string(digestOf(example.message)), example.digest);
    workspace.write("file", example.message);
    EXPECT_EQ(std::string(digestOfFile(workspace.pathOf("file"))), example.digest);
  }
}

TEST(Digest, OfAFileThatCannotBeReadIsEmpty) {
  Workspace workspace;
  workspace.makeDirectory("folder");
  EXPECT_TRUE(digestOfFile(workspace.pathOf("missing")).empty());
  EXPECT_TRUE(digestOfFile(workspace.pathOf("folder")).empty());
  // The explicit length 3 keeps the zero byte inside the name; built from the literal alone, the
  // string would end after "a".
  EXPECT_TRUE(digestOfFile(std::string("a\0b", 3)).empty());
}

}  // namespace
}  // namespace kvztest
