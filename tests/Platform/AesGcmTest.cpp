/*
 * Seals and opens bytes with AES-GCM and checks the combined form, which is nonce, ciphertext and
 * tag in one run. Errors are compared by their code through failureOf, so a refusal for the wrong
 * reason fails the test as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/AesGcm.h"
#include "Platform/AesGcmError.h"
#include "Platform/Base64.h"

namespace vx::platform {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// Exceptions of other types pass through. Without an exception the test is marked as failed, and
// the code returned is a mere filler.
AesGcmError::Code failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const AesGcmError& error) {
    return error.code();
  }
  ADD_FAILURE() << "no AesGcmError";
  return AesGcmError::Code::underlyingCryptoError;
}

TEST(AesGcmTest, SealedTextOpensToItselfAndCombinesNonceCiphertextAndTag) {
  const auto key = AesGcmKey::random();
  for (const std::string& text : {std::string(), std::string("p"), std::string(1000, 'x')}) {
    const auto box = AesGcm::seal(key, bytesOf(text));
    const auto combined = box.combined();
    // 12 bytes of nonce and 16 of tag surround the text: "p" gives 12 + 1 + 16 = 29.
    ASSERT_EQ(combined.size(), 12 + text.size() + 16);
    EXPECT_EQ(AesGcm::open(key, makeSealedBox(combined)), bytesOf(text));
  }
  // An empty text seals to 28 bytes, 40 base64 characters.
  EXPECT_EQ(Base64::encode(AesGcm::seal(key, {}).combined()).size(), 40u);
}

TEST(AesGcmTest, EveryNonceIsFresh) {
  const auto key = AesGcmKey::random();
  EXPECT_NE(AesGcm::seal(key, bytesOf("same")).nonce, AesGcm::seal(key, bytesOf("same")).nonce);
}

TEST(AesGcmTest, TamperedBoxOrOtherKeyFailsAuthentication) {
  const auto key = AesGcmKey::random();
  const auto combined = AesGcm::seal(key, bytesOf("secret")).combined();
  // One flipped bit in each part: byte 0 is in the nonce, byte 12 starts the ciphertext, and the
  // last byte belongs to the tag.
  for (const std::size_t position : {std::size_t{0}, std::size_t{12}, combined.size() - 1}) {
    auto tampered = combined;
    tampered[position] ^= 0x01;
    EXPECT_EQ(failureOf([&] { AesGcm::open(key, makeSealedBox(tampered)); }),
              AesGcmError::Code::authenticationFailure)
        << position;
  }
  EXPECT_EQ(failureOf([&] { AesGcm::open(AesGcmKey::random(), makeSealedBox(combined)); }),
            AesGcmError::Code::authenticationFailure);
}

TEST(AesGcmTest, MalformedSizesAreRefused) {
  // 27 is one byte short of nonce and tag; 28 is a box with an empty ciphertext.
  EXPECT_EQ(failureOf([] { makeSealedBox(std::vector<std::uint8_t>(27)); }),
            AesGcmError::Code::incorrectParameterSize);
  EXPECT_NO_THROW(makeSealedBox(std::vector<std::uint8_t>(28)));
  EXPECT_EQ(failureOf([] { AesGcmKey(std::vector<std::uint8_t>(31)); }),
            AesGcmError::Code::incorrectKeySize);
}

}  // namespace
}  // namespace vx::platform
