// A small driver for measuring the peak memory of reading a large attached
// signature (run under /usr/bin/time -v): the file read, then the four
// calls of the cms64m_read benchmark, each buffer freed as soon as the next
// step holds what it needs:
//   zarn_cms_read_peak FILE.p7s
// prints the content's length; exit 1 when a step fails.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "asn1/asn1_api.h"

namespace {

std::unique_ptr<std::uint8_t[]> buffer(std::uint32_t size) { return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zarn_cms_read_peak FILE.p7s\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  const auto file_size = static_cast<std::uint32_t>(in.tellg());
  in.seekg(0);
  auto file = buffer(file_size);
  if (!in.read(reinterpret_cast<char*>(file.get()), file_size)) return 1;

  CmsContentInfo* ci = nullptr;
  if (DecodeCmsContentInfo(file.get(), file_size, &ci) != 0) return 1;
  file.reset();
  std::uint32_t inner_size = 0;
  if (GetCmsContentInfoContent(ci, nullptr, &inner_size) != 0) return 1;
  auto inner = buffer(inner_size);
  if (GetCmsContentInfoContent(ci, inner.get(), &inner_size) != 0) return 1;
  FreeCmsContentInfo(ci);

  CmsSignedData* sd = nullptr;
  if (DecodeCmsSignedData(inner.get(), inner_size, &sd) != 0) return 1;
  inner.reset();
  std::uint32_t content_size = 0;
  if (GetCmsSignedDataContent(sd, nullptr, &content_size) != 0) return 1;
  auto content = buffer(content_size);
  if (GetCmsSignedDataContent(sd, content.get(), &content_size) != 0) return 1;
  FreeCmsSignedData(sd);
  // Every page of the content is touched, as a caller using it would.
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < content_size; i += 4096) sum += content[i];
  std::printf("%u %u\n", content_size, sum & 1u);
  return 0;
}
