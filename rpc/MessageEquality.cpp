/*
 * Compares and hashes protobuf messages of any type by value, through reflection. Both directions
 * walk the fields in number order, descend into sub-messages by recursion and finish with the
 * bytes of the unknown fields. The two must stay in step: whatever the comparison treats as equal
 * has to feed the same sequence into the hasher, or equal messages would land in different buckets
 * of a hash table. A change to presence, defaults or a field type on one side therefore needs its
 * match on the other.
 */
#include "rpc/MessageEquality.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rpc/ValueHasher.h"

namespace vx {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Descriptors list fields in the order of their declaration. Sorting makes the walk, and with it
// the hash, depend on the numbers alone: fields declared as 3, 1, 2 are visited as 1, 2, 3.
std::vector<const FieldDescriptor*> fieldsByNumber(const Descriptor& descriptor) {
  std::vector<const FieldDescriptor*> fields;
  fields.reserve(static_cast<std::size_t>(descriptor.field_count()));
  for (int i = 0; i < descriptor.field_count(); ++i) fields.push_back(descriptor.field(i));
  std::sort(fields.begin(), fields.end(), [](const FieldDescriptor* x, const FieldDescriptor* y) {
    return x->number() < y->number();
  });
  return fields;
}

// Covers this message's own unknown fields; those of a sub-message are read when the recursion
// reaches it. They are written in the order they are held, so the same unknown fields in another
// order give other bytes.
std::string unknownFieldBytes(const Message& message) {
  std::string bytes;
  message.GetReflection()->GetUnknownFields(message).SerializeToString(&bytes);
  return bytes;
}

// index < 0 reads the singular value, otherwise that element of a repeated
// field.
bool valuesEqual(const Message& a, const Message& b, const FieldDescriptor& field, int index) {
  const Reflection& ra = *a.GetReflection();
  const Reflection& rb = *b.GetReflection();
  const bool repeated = index >= 0;
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return repeated
                 ? ra.GetRepeatedInt32(a, &field, index) == rb.GetRepeatedInt32(b, &field, index)
                 : ra.GetInt32(a, &field) == rb.GetInt32(b, &field);
    case FieldDescriptor::CPPTYPE_INT64:
      return repeated
                 ? ra.GetRepeatedInt64(a, &field, index) == rb.GetRepeatedInt64(b, &field, index)
                 : ra.GetInt64(a, &field) == rb.GetInt64(b, &field);
    case FieldDescriptor::CPPTYPE_UINT32:
      return repeated
                 ? ra.GetRepeatedUInt32(a, &field, index) == rb.GetRepeatedUInt32(b, &field, index)
                 : ra.GetUInt32(a, &field) == rb.GetUInt32(b, &field);
    case FieldDescriptor::CPPTYPE_UINT64:
      return repeated
                 ? ra.GetRepeatedUInt64(a, &field, index) == rb.GetRepeatedUInt64(b, &field, index)
                 : ra.GetUInt64(a, &field) == rb.GetUInt64(b, &field);
    // Compared as doubles: a NaN makes a message unequal even to itself, and -0.0 equals 0.0.
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return repeated
                 ? ra.GetRepeatedDouble(a, &field, index) == rb.GetRepeatedDouble(b, &field, index)
                 : ra.GetDouble(a, &field) == rb.GetDouble(b, &field);
    case FieldDescriptor::CPPTYPE_FLOAT:
      return repeated
                 ? ra.GetRepeatedFloat(a, &field, index) == rb.GetRepeatedFloat(b, &field, index)
                 : ra.GetFloat(a, &field) == rb.GetFloat(b, &field);
    case FieldDescriptor::CPPTYPE_BOOL:
      return repeated ? ra.GetRepeatedBool(a, &field, index) == rb.GetRepeatedBool(b, &field, index)
                      : ra.GetBool(a, &field) == rb.GetBool(b, &field);
    // The number is compared, not the enum's name, so values the schema does not name still count.
    case FieldDescriptor::CPPTYPE_ENUM:
      return repeated ? ra.GetRepeatedEnumValue(a, &field, index) ==
                            rb.GetRepeatedEnumValue(b, &field, index)
                      : ra.GetEnumValue(a, &field) == rb.GetEnumValue(b, &field);
    // Reflection may return a reference to the scratch string instead of the field, so each side
    // needs its own, alive until the comparison is done.
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string scratchA;
      std::string scratchB;
      return repeated ? ra.GetRepeatedStringReference(a, &field, index, &scratchA) ==
                            rb.GetRepeatedStringReference(b, &field, index, &scratchB)
                      : ra.GetStringReference(a, &field, &scratchA) ==
                            rb.GetStringReference(b, &field, &scratchB);
    }
    // Goes back through the public comparison, so nested unknown fields and presence count too.
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return repeated ? messagesEqual(ra.GetRepeatedMessage(a, &field, index),
                                      rb.GetRepeatedMessage(b, &field, index))
                      : messagesEqual(ra.GetMessage(a, &field), rb.GetMessage(b, &field));
  }
  return false;
}

// Both messages must be of the type that owns the field; messagesEqual checks this before it
// calls.
bool fieldsEqual(const Message& a, const Message& b, const FieldDescriptor& field) {
  const Reflection& ra = *a.GetReflection();
  const Reflection& rb = *b.GetReflection();
  if (field.is_repeated()) {
    const int size = ra.FieldSize(a, &field);
    // The sizes must match before the loop, which indexes both sides by the size of the first.
    // Elements are compared by position, so 1, 2 differs from 2, 1.
    if (size != rb.FieldSize(b, &field)) return false;
    for (int i = 0; i < size; ++i) {
      if (!valuesEqual(a, b, field, i)) return false;
    }
    return true;
  }
  if (field.has_presence()) {
    const bool present = ra.HasField(a, &field);
    // A field set to its default differs from one that is not set, where the schema tracks
    // presence.
    if (present != rb.HasField(b, &field)) return false;
    // Stopping here also ends the recursion: an unset sub-message reads as a default instance,
    // which for a type that contains itself would go on without end.
    if (!present) return true;
  }
  return valuesEqual(a, b, field, -1);
}

// Declared ahead because hashValue and hashMessage call each other.
void hashMessage(const Message& message, ValueHasher& hasher);

void hashValue(const Message& message, const FieldDescriptor& field, int index,
               ValueHasher& hasher) {
  const Reflection& r = *message.GetReflection();
  const bool repeated = index >= 0;
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      // Signed values widen with their sign, so -1 becomes the largest 64-bit number; equal inputs
      // still give equal outputs.
      hasher.add(static_cast<std::uint64_t>(repeated ? r.GetRepeatedInt32(message, &field, index)
                                                     : r.GetInt32(message, &field)));
      return;
    case FieldDescriptor::CPPTYPE_INT64:
      hasher.add(static_cast<std::uint64_t>(repeated ? r.GetRepeatedInt64(message, &field, index)
                                                     : r.GetInt64(message, &field)));
      return;
    case FieldDescriptor::CPPTYPE_UINT32:
      hasher.add(static_cast<std::uint64_t>(repeated ? r.GetRepeatedUInt32(message, &field, index)
                                                     : r.GetUInt32(message, &field)));
      return;
    case FieldDescriptor::CPPTYPE_UINT64:
      hasher.add(repeated ? r.GetRepeatedUInt64(message, &field, index)
                          : r.GetUInt64(message, &field));
      return;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      hasher.add(repeated ? r.GetRepeatedDouble(message, &field, index)
                          : r.GetDouble(message, &field));
      return;
    case FieldDescriptor::CPPTYPE_FLOAT:
      // Each float has an exact double, so widening does not merge different values.
      hasher.add(static_cast<double>(repeated ? r.GetRepeatedFloat(message, &field, index)
                                              : r.GetFloat(message, &field)));
      return;
    case FieldDescriptor::CPPTYPE_BOOL:
      hasher.add(static_cast<std::uint64_t>(repeated ? r.GetRepeatedBool(message, &field, index)
                                                     : r.GetBool(message, &field)));
      return;
    case FieldDescriptor::CPPTYPE_ENUM:
      hasher.add(static_cast<std::uint64_t>(repeated
                                                ? r.GetRepeatedEnumValue(message, &field, index)
                                                : r.GetEnumValue(message, &field)));
      return;
    case FieldDescriptor::CPPTYPE_STRING: {
      // Must live until the hasher has read the view, which may point into it.
      std::string scratch;
      hasher.add(
          std::string_view(repeated ? r.GetRepeatedStringReference(message, &field, index, &scratch)
                                    : r.GetStringReference(message, &field, &scratch)));
      return;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      hashMessage(
          repeated ? r.GetRepeatedMessage(message, &field, index) : r.GetMessage(message, &field),
          hasher);
      return;
  }
}

// Whether the encoding writes a singular field without presence: it leaves out
// the default, and we count -0.0 as the default it equals.
bool holdsNonDefault(const Message& message, const FieldDescriptor& field) {
  const Reflection& r = *message.GetReflection();
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return r.GetDouble(message, &field) != 0.0;
    case FieldDescriptor::CPPTYPE_FLOAT:
      return r.GetFloat(message, &field) != 0.0F;
    default:
      // For a singular field without presence, HasField tells whether the value differs from the
      // default.
      return r.HasField(message, &field);
  }
}

void hashMessage(const Message& message, ValueHasher& hasher) {
  const Reflection& r = *message.GetReflection();
  // The type name goes in first, so messages of different types with the same contents feed
  // different sequences.
  hasher.add(std::string_view(message.GetDescriptor()->full_name()));
  for (const FieldDescriptor* field : fieldsByNumber(*message.GetDescriptor())) {
    if (field->is_repeated()) {
      const int size = r.FieldSize(message, field);
      if (size == 0) continue;
      // The number and the size go in before the elements, to tell the same values apart when they
      // sit in another field or are split differently between two lists.
      hasher.add(static_cast<std::uint64_t>(field->number()));
      hasher.add(static_cast<std::uint64_t>(size));
      for (int i = 0; i < size; ++i) hashValue(message, *field, i, hasher);
      continue;
    }
    const bool written =
        field->has_presence() ? r.HasField(message, field) : holdsNonDefault(message, *field);
    // A skipped field adds nothing, not even its number. This also stops the descent at unset
    // sub-messages.
    if (!written) continue;
    hasher.add(static_cast<std::uint64_t>(field->number()));
    hashValue(message, *field, -1, hasher);
  }
  hasher.add(std::string_view(unknownFieldBytes(message)));
}

}  // namespace

bool messagesEqual(const Message& a, const Message& b) {
  // Descriptors are compared by address, so the same schema loaded from two descriptor pools
  // counts as two types. The field walk relies on this check, as reflection accepts only fields of
  // the message's own type.
  if (a.GetDescriptor() != b.GetDescriptor()) return false;
  for (const FieldDescriptor* field : fieldsByNumber(*a.GetDescriptor())) {
    if (!fieldsEqual(a, b, *field)) return false;
  }
  return unknownFieldBytes(a) == unknownFieldBytes(b);
}

std::size_t messageHash(const Message& message) {
  ValueHasher hasher;
  hashMessage(message, hasher);
  // Where size_t is narrower than the hasher's value, the cast keeps the low bits.
  return static_cast<std::size_t>(hasher.value());
}

}  // namespace vx
