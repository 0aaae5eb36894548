/*
 * Checks three flag types that share one description function: how set bits become comma-separated
 * names, which bits FileFlags gives its names, and how its set operations combine bits. Each test
 * works on values alone, without files or shared state.
 */
#include <gtest/gtest.h>

#include "Common/Utilities/FileFlags.h"
#include "Common/Utilities/FileUserInfoFlags.h"
#include "Common/Utilities/OptionStringConvertible.h"
#include "Common/Utilities/ReenumFlags.h"

namespace {

using vx::FileFlags;
using vx::FileUserInfoFlags;
using vx::optionDescription;
using vx::ReenumFlags;

TEST(OptionStringConvertibleTest, DescriptionsFollowTheTableOrder) {
  struct Case {
    std::string description;
    std::string expected;
  };
  // Names come in table order, not in the order of the operands: Pin | Sync gives "Sync,Pin". Bits
  // without a name are left out, so 0x100, having no other bit, reads "None" like an empty set.
  const Case cases[] = {
      {optionDescription(ReenumFlags()), "None"},
      {optionDescription(ReenumFlags(0x100)), "None"},
      {optionDescription(ReenumFlags::Pin | ReenumFlags::Sync), "Sync,Pin"},
      {optionDescription(ReenumFlags(0xFFFFFFFF)),
       "List,Sync,Local,Pin,Unpin,ListLocal,LocalDel,SyncLater"},
      {optionDescription(FileFlags::DirectLinkAllowed | FileFlags::Locked | FileFlags::Directory),
       "Directory,Locked,DirectLinkAllowed"},
      {optionDescription(FileFlags(0xC000)), "None"},
      {optionDescription(FileFlags::Dematerializing), "Dematerializing"},
      {optionDescription(FileUserInfoFlags(0xFFFFFFFFFFFFFFFFULL)),
       "canPin,canUnpin,canDirectLink"},
      {optionDescription(FileUserInfoFlags(1ULL << 40)), "None"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.description, c.expected);
}

TEST(OptionStringConvertibleTest, FileFlagsCarryTheirBitValues) {
  struct Case {
    FileFlags flag;
    std::uint32_t bit;
  };
  const Case cases[] = {
      {FileFlags::Directory, 0x1},
      {FileFlags::RenameDenied, 0x2000},
      {FileFlags::IsDownloadUnstable, 0x100000},
      {FileFlags::DirectLinkAllowed, 0x40000},
      {FileFlags::Dematerializing, 0x80000000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.flag.rawValue, c.bit);
  // The table is not sorted by bit: DirectLinkAllowed (0x40000) comes last, behind Dematerializing
  // (0x80000000). A new flag changes the count here.
  EXPECT_EQ(FileFlags::flagNames().size(), 27u);
  EXPECT_EQ(FileFlags::flagNames().back().second, "DirectLinkAllowed");
}

TEST(OptionStringConvertibleTest, SetOperations) {
  FileFlags flags;
  EXPECT_TRUE(flags.isEmpty());
  flags.insert(FileFlags::Pinned | FileFlags::Directory);
  EXPECT_TRUE(flags.contains(FileFlags::Pinned));
  EXPECT_TRUE(flags.contains(FileFlags::Pinned | FileFlags::Directory));
  // contains asks for all the given bits; Pinned alone is not enough.
  EXPECT_FALSE(flags.contains(FileFlags::Pinned | FileFlags::Locked));
  flags.remove(FileFlags::Pinned);
  EXPECT_EQ(flags, FileFlags::Directory);
}

}  // namespace
