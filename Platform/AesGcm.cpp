/*
 * Seals and opens byte buffers with AES-256-GCM through OpenSSL's EVP calls. Sealing draws a fresh
 * nonce, encrypts and collects the tag into a box; combined() flattens that box to one run of
 * bytes, and makeSealedBox() cuts such a run apart again for open(), which returns the plaintext
 * only once the tag has matched. Each call builds its own cipher context, so no state passes from
 * one call to the next. Wrong sizes and OpenSSL failures leave as AesGcmError, with a code that
 * tells them apart.
 */
#include "Platform/AesGcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "Platform/AesGcmError.h"

namespace vx::platform {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) {
    throw AesGcmError(AesGcmError::Code::underlyingCryptoError);
  }
  return context;
}

// EVP calls report success as exactly 1; 0 and negative results both count as failure here.
void require(int result) {
  if (result != 1) {
    throw AesGcmError(AesGcmError::Code::underlyingCryptoError);
  }
}

int length(std::size_t size) {
  // OpenSSL takes lengths as int; 2147483648 bytes would not fit the cast, so anything above
  // 2147483647 is refused first.
  if (size > static_cast<std::size_t>(INT32_MAX)) {
    throw AesGcmError(AesGcmError::Code::incorrectParameterSize);
  }
  return static_cast<int>(size);
}

}  // namespace

AesGcmKey::AesGcmKey(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != size) {
    throw AesGcmError(AesGcmError::Code::incorrectKeySize);
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

AesGcmKey AesGcmKey::random() {
  const auto bytes = AesGcm::randomBytes(size);
  return AesGcmKey(bytes);
}

std::vector<std::uint8_t> AesGcmSealedBox::combined() const {
  std::vector<std::uint8_t> joined;
  joined.reserve(nonce.size() + ciphertext.size() + tag.size());
  joined.insert(joined.end(), nonce.begin(), nonce.end());
  joined.insert(joined.end(), ciphertext.begin(), ciphertext.end());
  joined.insert(joined.end(), tag.begin(), tag.end());
  return joined;
}

AesGcmSealedBox makeSealedBox(std::span<const std::uint8_t> combined) {
  constexpr auto minimum = AesGcmSealedBox::nonceSize + AesGcmSealedBox::tagSize;
  // 28 bytes pass and give an empty ciphertext. With 33 bytes the nonce takes 0 to 11, the
  // ciphertext 12 to 16 and the tag 17 to 32.
  if (combined.size() < minimum) {
    throw AesGcmError(AesGcmError::Code::incorrectParameterSize);
  }
  const auto nonceEnd = combined.begin() + AesGcmSealedBox::nonceSize;
  const auto tagStart = combined.end() - AesGcmSealedBox::tagSize;
  return AesGcmSealedBox{
      {combined.begin(), nonceEnd}, {nonceEnd, tagStart}, {tagStart, combined.end()}};
}

std::vector<std::uint8_t> AesGcm::randomBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (count > 0 && RAND_bytes(bytes.data(), length(count)) != 1) {
    throw AesGcmError(AesGcmError::Code::underlyingCryptoError);
  }
  return bytes;
}

AesGcmSealedBox AesGcm::seal(const AesGcmKey& key, std::span<const std::uint8_t> plaintext) {
  AesGcmSealedBox box{randomBytes(AesGcmSealedBox::nonceSize), {}, {}};
  auto context = newContext();
  require(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr));
  // The cipher has to be chosen before its nonce length can be set, and the length has to stand
  // before the next call reads the nonce.
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                              static_cast<int>(AesGcmSealedBox::nonceSize), nullptr));
  require(
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.bytes().data(), box.nonce.data()));
  box.ciphertext.resize(plaintext.size());
  int written = 0;
  if (!plaintext.empty()) {
    require(EVP_EncryptUpdate(context.get(), box.ciphertext.data(), &written, plaintext.data(),
                              length(plaintext.size())));
  }
  int finalWritten = 0;
  // GCM adds no padding, so this writes no bytes; it completes the tag, which can be fetched only
  // afterwards.
  require(EVP_EncryptFinal_ex(context.get(), box.ciphertext.data() + written, &finalWritten));
  box.tag.resize(AesGcmSealedBox::tagSize);
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG,
                              static_cast<int>(AesGcmSealedBox::tagSize), box.tag.data()));
  return box;
}

std::vector<std::uint8_t> AesGcm::open(const AesGcmKey& key, const AesGcmSealedBox& box) {
  if (box.nonce.size() != AesGcmSealedBox::nonceSize ||
      box.tag.size() != AesGcmSealedBox::tagSize) {
    throw AesGcmError(AesGcmError::Code::incorrectParameterSize);
  }
  auto context = newContext();
  require(EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr));
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                              static_cast<int>(AesGcmSealedBox::nonceSize), nullptr));
  require(
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes().data(), box.nonce.data()));
  std::vector<std::uint8_t> plaintext(box.ciphertext.size());
  int written = 0;
  if (!box.ciphertext.empty()) {
    require(EVP_DecryptUpdate(context.get(), plaintext.data(), &written, box.ciphertext.data(),
                              length(box.ciphertext.size())));
  }
  // The control call takes a non-const pointer, hence a copy of the const box's tag.
  std::vector<std::uint8_t> tag = box.tag;
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG,
                              static_cast<int>(AesGcmSealedBox::tagSize), tag.data()));
  int finalWritten = 0;
  // The tag is compared here, so the bytes decrypted above stay unverified until this returns 1;
  // on failure they are dropped with the exception.
  if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &finalWritten) != 1) {
    throw AesGcmError(AesGcmError::Code::authenticationFailure);
  }
  return plaintext;
}

}  // namespace vx::platform
