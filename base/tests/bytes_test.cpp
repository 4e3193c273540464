/*
 * Runs the reader and the writer over the same eight sample bytes. A table gives each integer
 * field its width, its expected value and two adapters that bring the typed methods to one 64-bit
 * signature, so that a single loop can check values, positions, short input and overflow for them
 * all. Separate tests cover raw bytes, spans, sub-readers, reserved room and the 24-bit range.
 * Since reading and writing are checked against the same table, they are held to one layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace {

// The bytes all differ, so a wrong order or offset changes the value; the last has its high bit
// set, which puts the 64-bit value above the signed range.
const std::uint8_t sample[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};

// One field of each width and byte order: how to read it, how to write it,
// and what it gives over `sample`.
struct Field {
  const char* name;
  std::size_t width;
  std::uint64_t value;
  std::function<bool(ByteReader&, std::uint64_t*)> get;
  std::function<bool(ByteWriter&, std::uint64_t)> put;
};

// The method is a template argument, so each instance is a plain function that fits Field::get.
// The output is left untouched on failure, which the short-field test relies on.
template <typename T, bool (ByteReader::*Get)(T*)>
bool get_as(ByteReader& reader, std::uint64_t* out) {
  T value{};
  if (!(reader.*Get)(&value)) return false;
  *out = value;
  return true;
}

// The cast narrows to the method's own parameter type. For the 24-bit field that is still 32 bits,
// so the range check stays with the writer.
template <typename T, bool (ByteWriter::*Put)(T)>
bool put_as(ByteWriter& writer, std::uint64_t value) {
  return (writer.*Put)(static_cast<T>(value));
}

const std::vector<Field>& fields() {
  static const std::vector<Field> table = {
      {"u8", 1, 0x01, get_as<std::uint8_t, &ByteReader::get_u8>, put_as<std::uint8_t, &ByteWriter::put_u8>},
      {"u16_le", 2, 0x0201, get_as<std::uint16_t, &ByteReader::get_u16_le>,
       put_as<std::uint16_t, &ByteWriter::put_u16_le>},
      {"u32_le", 4, 0x04030201, get_as<std::uint32_t, &ByteReader::get_u32_le>,
       put_as<std::uint32_t, &ByteWriter::put_u32_le>},
      {"u64_le", 8, 0x8807060504030201, get_as<std::uint64_t, &ByteReader::get_u64_le>,
       put_as<std::uint64_t, &ByteWriter::put_u64_le>},
      {"u16_be", 2, 0x0102, get_as<std::uint16_t, &ByteReader::get_u16_be>,
       put_as<std::uint16_t, &ByteWriter::put_u16_be>},
      {"u24_be", 3, 0x010203, get_as<std::uint32_t, &ByteReader::get_u24_be>,
       put_as<std::uint32_t, &ByteWriter::put_u24_be>},
      {"u32_be", 4, 0x01020304, get_as<std::uint32_t, &ByteReader::get_u32_be>,
       put_as<std::uint32_t, &ByteWriter::put_u32_be>},
  };
  return table;
}

TEST(ByteReader, EveryFieldReadsItsWidthInItsOrder) {
  for (const Field& f : fields()) {
    ByteReader reader(sample, sizeof sample);
    std::uint64_t value = 0;
    ASSERT_TRUE(f.get(reader, &value)) << f.name;
    EXPECT_EQ(value, f.value) << f.name;
    EXPECT_EQ(reader.remaining(), sizeof sample - f.width) << f.name;
    EXPECT_EQ(reader.data(), sample + f.width) << f.name;
  }
}

// For u32_le the reader holds 4 bytes and one is taken, so 3 remain for a field of 4. For u8 none
// remain.
TEST(ByteReader, AFieldOneByteShortFailsAndLeavesThePosition) {
  for (const Field& f : fields()) {
    // The field would end one byte past the end, after one byte already read.
    ByteReader reader(sample, f.width);
    std::uint8_t first = 0;
    ASSERT_TRUE(reader.get_u8(&first));
    // A marker no field would produce here, to show that a failed get does not write its output.
    std::uint64_t value = 0xDEAD;
    EXPECT_FALSE(f.get(reader, &value)) << f.name;
    EXPECT_EQ(value, 0xDEADu) << f.name;
    EXPECT_EQ(reader.remaining(), f.width - 1) << f.name;
    EXPECT_EQ(reader.data(), sample + 1) << f.name;
  }
}

TEST(ByteReader, BytesSpansAndSkipsStopAtTheEnd) {
  ByteReader reader(sample, sizeof sample);
  std::uint8_t three[3] = {};
  const std::uint8_t* span = nullptr;
  ASSERT_TRUE(reader.get_bytes(three, 3));
  EXPECT_EQ(three[2], 0x03);
  // Five bytes remain after the first three, so six is the smallest length that must fail. The
  // three refusals in a row also show that none of them moves the position.
  EXPECT_FALSE(reader.get_span(6, &span));
  EXPECT_EQ(span, nullptr);
  EXPECT_FALSE(reader.skip(6));
  std::uint8_t six[6] = {};
  EXPECT_FALSE(reader.get_bytes(six, 6));
  EXPECT_EQ(six[0], 0);
  EXPECT_EQ(reader.remaining(), 5u);
  ASSERT_TRUE(reader.skip(4));
  // Skipping 4 of the 5 leaves just the last byte, so a span may end exactly at the end.
  ASSERT_TRUE(reader.get_span(1, &span));
  EXPECT_EQ(*span, 0x88);
  EXPECT_TRUE(reader.empty());
  // Zero bytes can still be taken from an exhausted reader; one byte cannot.
  EXPECT_TRUE(reader.get_bytes(six, 0));
  EXPECT_TRUE(reader.skip(0));
  EXPECT_FALSE(reader.skip(1));
}

TEST(ByteReader, ASubReaderIsBoundedAndItsParentMovesPastIt) {
  ByteReader parent(sample, sizeof sample);
  ByteReader child;
  // One byte more than the parent has: the parent must stay at 8 for the next call to start at the
  // front.
  EXPECT_FALSE(parent.get_reader(9, &child));
  EXPECT_EQ(parent.remaining(), 8u);
  ASSERT_TRUE(parent.get_reader(3, &child));
  EXPECT_EQ(parent.remaining(), 5u);
  std::uint32_t wide = 0;
  EXPECT_FALSE(child.get_u32_le(&wide));  // the parent has the bytes, the child does not
  ASSERT_TRUE(child.get_u24_be(&wide));
  EXPECT_EQ(wide, 0x010203u);
  EXPECT_TRUE(child.empty());
  std::uint8_t next = 0;
  // The parent goes on at the fourth byte, whatever the child has read.
  ASSERT_TRUE(parent.get_u8(&next));
  EXPECT_EQ(next, 0x04);

  ByteReader rest = parent.take_rest();
  EXPECT_TRUE(parent.empty());
  EXPECT_EQ(rest.remaining(), 4u);
  // The rest points into the sample itself, not into a copy.
  EXPECT_EQ(rest.data(), sample + 4);
}

TEST(ByteReader, AnEmptyReaderReadsNothing) {
  ByteReader reader;
  std::uint8_t byte = 0;
  EXPECT_TRUE(reader.empty());
  EXPECT_FALSE(reader.get_u8(&byte));
  EXPECT_TRUE(reader.take_rest().empty());
}

TEST(ByteWriter, EveryFieldWritesWhatTheReaderReads) {
  for (const Field& f : fields()) {
    std::uint8_t buffer[8] = {};
    ByteWriter writer(buffer, sizeof buffer);
    ASSERT_TRUE(f.put(writer, f.value)) << f.name;
    EXPECT_EQ(writer.length(), f.width) << f.name;
    // Only the first width bytes are compared, since the sample goes on past the field while the
    // buffer holds zeros there.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + f.width), std::vector<std::uint8_t>(sample, sample + f.width))
        << f.name;
  }
}

TEST(ByteWriter, OverflowWritesNothingAndEveryLaterPutFails) {
  for (const Field& f : fields()) {
    // The widest field gives a capacity of 8, so the ninth byte lies past the end even then, and a
    // write beyond the capacity would show.
    std::uint8_t buffer[9];
    std::memset(buffer, 0xEE, sizeof buffer);
    ByteWriter writer(buffer, f.width);  // one byte, then a field that no longer fits
    ASSERT_TRUE(writer.put_u8(0x11));
    EXPECT_FALSE(f.put(writer, f.value)) << f.name;
    EXPECT_TRUE(writer.failed()) << f.name;
    EXPECT_EQ(writer.length(), 1u) << f.name;
    for (std::size_t i = 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xEE) << f.name << " byte " << i;
    // Zero bytes would fit in any buffer, so only the failed mark can refuse this put.
    EXPECT_FALSE(writer.put_bytes("", 0)) << f.name;  // failed stays failed
  }
}

// Two reserved, two copied and two filled bytes use up the capacity of 6 with no failure; one more
// byte then fails.
TEST(ByteWriter, BytesFillsAndReservedRoomEndExactlyAtTheCapacity) {
  std::uint8_t buffer[6] = {};
  ByteWriter writer(buffer, sizeof buffer);
  std::uint8_t* word = nullptr;
  ASSERT_TRUE(writer.reserve(2, &word));
  ASSERT_TRUE(writer.put_bytes("ab", 2));
  ASSERT_TRUE(writer.put_filled(0x55, 2));
  EXPECT_EQ(writer.remaining(), 0u);
  EXPECT_FALSE(writer.failed());
  // Reserved room may be filled after later puts. The second byte stays 0 from the buffer's own
  // initialization, as reserve clears nothing.
  word[0] = 0x7A;
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 6), (std::vector<std::uint8_t>{0x7A, 0, 'a', 'b', 0x55, 0x55}));
  EXPECT_FALSE(writer.put_filled(0, 1));
  EXPECT_EQ(writer.length(), 6u);
}

TEST(ByteWriter, A24BitFieldRefusesAWiderValue) {
  std::uint8_t buffer[4] = {};
  ByteWriter writer(buffer, sizeof buffer);
  // The buffer has room for the field, so the refusal comes from the value: 0x1000000 is the first
  // that needs 25 bits.
  EXPECT_FALSE(writer.put_u24_be(0x1000000));
  EXPECT_EQ(writer.length(), 0u);
}

}  // namespace
