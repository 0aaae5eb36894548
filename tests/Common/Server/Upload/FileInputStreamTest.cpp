/*
 * Checks FileInputStream, which hands out a declared number of bytes from an open file descriptor.
 * The fixture writes a file for each test, opens it read-only, and closes and removes it
 * afterwards. The tests compare what each read returns with the status that follows it. The stream
 * is at its end once the declared length is delivered or the file runs out, and endedBeforeLength
 * tells these two apart.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Server/Upload/FileInputStream.h"

namespace vx {
namespace {

using platform::StreamStatus;

class FileInputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time from sharing a file.
    path = std::filesystem::temp_directory_path() /
           ("vx-input-stream-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // The descriptor stays -1 in a test that never calls openWith. Removing a path that does not
    // exist is not an error either.
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(path);
  }
  int openWith(const std::string& content) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << content;
    fd = ::open(path.c_str(), O_RDONLY);
    return fd;
  }

  std::filesystem::path path;
  int fd = -1;
};

TEST_F(FileInputStreamTest, LengthZeroIsAtEndAtOnce) {
  // The file has three bytes, but the declared length of 0 decides.
  FileInputStream stream(openWith("abc"), 0);
  EXPECT_FALSE(stream.hasBytesAvailable());
  EXPECT_EQ(stream.streamStatus(), StreamStatus::atEnd);
  std::uint8_t buffer[4];
  EXPECT_EQ(stream.read(buffer, sizeof buffer), 0);
  EXPECT_FALSE(stream.endedBeforeLength());
}

TEST_F(FileInputStreamTest, DeliversOnlyTheDeclaredLengthFromThePosition) {
  const int descriptor = openWith("0123456789abcdefghij");
  // Reading starts at the descriptor's current position, not at the start of the file, so ten
  // bytes from offset 3 give "3456789abc".
  ASSERT_EQ(::lseek(descriptor, 3, SEEK_SET), 3);
  FileInputStream stream(descriptor, 10);
  std::uint8_t buffer[4];
  std::string delivered;
  // Ten bytes through a buffer of four arrive as 4, 4 and 2. The status is atEnd right after the
  // third read, without an empty read to find out.
  const std::vector<std::pair<ssize_t, StreamStatus>> expected = {{4, StreamStatus::open},
                                                                  {4, StreamStatus::open},
                                                                  {2, StreamStatus::atEnd},
                                                                  {0, StreamStatus::atEnd}};
  for (const auto& [count, status] : expected) {
    const auto read = stream.read(buffer, sizeof buffer);
    // Stops before the append, where a count of -1 would turn into a huge size.
    ASSERT_EQ(read, count);
    delivered.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(read));
    EXPECT_EQ(stream.streamStatus(), status);
  }
  EXPECT_EQ(delivered, "3456789abc");
  EXPECT_FALSE(stream.endedBeforeLength());
}

TEST_F(FileInputStreamTest, AShortFileEndsEarlyAndSaysSo) {
  FileInputStream stream(openWith("012345"), 10);
  std::uint8_t buffer[16];
  EXPECT_EQ(stream.read(buffer, sizeof buffer), 6);
  // Six of ten bytes have arrived, so the stream still counts as open; only the next read, which
  // returns 0, shows that the file is too short.
  EXPECT_EQ(stream.streamStatus(), StreamStatus::open);
  EXPECT_EQ(stream.read(buffer, sizeof buffer), 0);
  EXPECT_EQ(stream.streamStatus(), StreamStatus::atEnd);
  EXPECT_FALSE(stream.hasBytesAvailable());
  EXPECT_TRUE(stream.endedBeforeLength());
}

TEST_F(FileInputStreamTest, AFailedReadReportsTheErrorAndKeepsTheCount) {
  // The descriptor is valid but open for writing only, so read fails with EBADF. The fixture does
  // not know it, so the test closes it.
  const int writeOnly = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(writeOnly, 0);
  FileInputStream stream(writeOnly, 5);
  std::uint8_t buffer[4];
  EXPECT_EQ(stream.read(buffer, sizeof buffer), -1);
  EXPECT_EQ(stream.streamStatus(), StreamStatus::error);
  ASSERT_TRUE(stream.streamError());
  EXPECT_EQ(*stream.streamError(), std::error_code(EBADF, std::generic_category()));
  // The failed read used up none of the five declared bytes.
  EXPECT_TRUE(stream.hasBytesAvailable());
  ::close(writeOnly);
}

TEST_F(FileInputStreamTest, FixedAnswersOfTheStreamInterface) {
  FileInputStream stream(openWith("x"), 1);
  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  EXPECT_FALSE(stream.getBuffer(&buffer, &length));
  EXPECT_EQ(stream.property("any"), std::nullopt);
  EXPECT_FALSE(stream.setProperty("v", "any"));
  EXPECT_EQ(stream.delegate(), nullptr);
  stream.open();
  stream.close();
  // Neither open() nor close() changes the status: the stream is open from its construction.
  EXPECT_EQ(stream.streamStatus(), StreamStatus::open);
  EXPECT_FALSE(stream.streamError());
}

}  // namespace
}  // namespace vx
