// The pseudonyms of the study: HMAC-SHA-256 under the key of the identity's fields, each after
// its length; known answers (made with Python's hmac), and no two lists of fields alike.
#include "study/pseudonym_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvztest {
namespace {

std::string keyOfBytes0To31() {
  std::string key;
  for (int byte = 0; byte < 32; ++byte) key += static_cast<char>(byte);
  return key;
}

TEST(PseudonymKey, GivesTheKnownPseudonymOfARunsIdentity) {
  const PseudonymKey key = PseudonymKey::ofBytes(keyOfBytes0To31());
  // HMAC-SHA-256 of "run" NUL "32" NUL and the identity, its first 16 bytes in hex.
  EXPECT_EQ(key.ofIdentity("0123456789abcdef0123456789abcdef"),
            "r-214b28e8326b9283252322f775935a1e");
  StudyRun run;
  run.runId = "0123456789abcdef0123456789abcdef";
  run.filesDigest = std::string(64, 'f');
  EXPECT_EQ(key.ofRun(run), "r-214b28e8326b9283252322f775935a1e") << "the run id comes first";
  run.runId.clear();
  EXPECT_EQ(key.ofRun(run), key.ofIdentity(std::string(64, 'f'))) << "else the files' digest";
}

TEST(PseudonymKey, TellsApartFieldsThatWouldJoinAlike) {
  const PseudonymKey key = PseudonymKey::ofBytes(keyOfBytes0To31());
  struct Pair {
    std::vector<std::string> one, other;
  };
  const Pair pairs[] = {{{"a", "bc"}, {"ab", "c"}},
                        {{"a", ""}, {"", "a"}},
                        {{"1", "0a"}, {"10", "a"}},
                        {{"a"}, {"a", ""}}};
  for (const Pair& pair : pairs) {
    EXPECT_NE(key.pseudonymOf("run", pair.one), key.pseudonymOf("run", pair.other));
  }
  EXPECT_NE(key.ofPlace("lab-1", "/data", "A.s%1"), key.ofPlace("lab-1/", "data", "A.s%1"));
  EXPECT_NE(key.ofIdentity("x"), key.ofPlace("x", "", ""));
  EXPECT_NE(PseudonymKey::ofBytes(std::string(32, 'k')).ofIdentity("x"), key.ofIdentity("x"));
}

}  // namespace
}  // namespace kvztest
