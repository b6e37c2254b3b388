// Zip archives read from memory with libzip, through the table of its functions.
#include "formats/zip_archive.h"

#include <algorithm>

#include "formats/measured_pattern.h"
#include "formats/text.h"
#include "formats/zip_library.h"

namespace granul {

namespace {

// Reads members out of a zip that stays in the caller's buffer. The constructor opens a libzip
// archive over those bytes, the const methods query that one handle, and the destructor discards
// it. Reading a member checks its declared size first, then inflates it in pieces against the same
// limit, and faults surface through bad_input with the archive's name.
constexpr std::size_t PIECE = 1 << 16;   // bytes inflated at a time
constexpr zip_uint64_t FIRST_ROOM = 16;  // times the compressed size, made at once at most

std::string mib(zip_uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes, const std::string& name)
    : name_(name), zip_(LIBZIP.table(name)) {
  zip_error_t error;
  zip_.error_init(&error);
  // The 0 leaves ownership of the buffer with the caller; libzip does not copy it, so the bytes
  // must outlive this object.
  zip_source_t* source = zip_.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source) archive_ = zip_.open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive_) {
    // Copied before error_fini, which releases the text.
    const std::string why = zip_.error_strerror(&error);
    // A successful open takes the source over; after a failed one it is still ours to free.
    if (source) zip_.source_free(source);
    zip_.error_fini(&error);
    bad_input(name, "", "not a readable zip archive (" + why + ")");
  }
  zip_.error_fini(&error);
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_.discard(archive_);
}

std::vector<std::string> ZipArchive::names() const {
  std::vector<std::string> out;
  const zip_int64_t n = zip_.get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    // Entries without a name are skipped, so positions here need not match libzip's indices.
    if (const char* s = zip_.get_name(archive_, static_cast<zip_uint64_t>(i), 0)) out.push_back(s);
  }
  return out;
}

bool ZipArchive::has(const std::string& member) const {
  return zip_.name_locate(archive_, member.c_str(), 0) >= 0;
}

std::string ZipArchive::read(const std::string& member) const {
  const std::string where = "member " + member;
  zip_stat_t st;
  zip_.stat_init(&st);
  if (zip_.stat(archive_, member.c_str(), 0, &st) != 0)
    bad_input(name_, where, "missing from the archive");
  const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
  if (sized && st.size > MAX_MEMBER_BYTES) {
    bad_input(name_, where,
              "its entry declares " + std::to_string(st.size) + " bytes, more than the limit of " +
                  mib(MAX_MEMBER_BYTES) + " per member");
  }
  zip_file_t* f = zip_.fopen(archive_, member.c_str(), 0);
  if (!f)
    bad_input(name_, where, "cannot be opened (" + std::string(zip_.strerror(archive_)) + ")");
  // The declared size is only a claim: room is made for what a plausible ratio gives, and the
  // member grows with what is actually inflated.
  std::string data;
  if (sized && (st.valid & ZIP_STAT_COMP_SIZE)) {
    // For 1000 compressed bytes at most 16 * 1000 + 65536 = 81536 bytes are reserved, however
    // large the declared size.
    data.reserve(static_cast<std::size_t>(std::min(st.size, FIRST_ROOM * st.comp_size + PIECE)));
  }
  // The fault comes back as text, not as an exception, so that the member is closed before
  // bad_input is called.
  const std::string fault = read_pieces(f, data, sized ? st.size : MAX_MEMBER_BYTES);
  zip_.fclose(f);
  if (!fault.empty()) bad_input(name_, where, fault);
  // Too many bytes already failed in read_pieces; this catches a member that ends early.
  if (sized && data.size() != st.size) {
    bad_input(name_, where,
              "damaged: it holds " + std::to_string(data.size()) +
                  " bytes where its entry declares " + std::to_string(st.size));
  }
  return data;
}

std::string ZipArchive::read_pieces(zip_file_t* f, std::string& data, std::uint64_t most) const {
  char piece[PIECE];
  for (;;) {
    const zip_int64_t got = zip_.fread(f, piece, sizeof piece);
    if (got < 0) return "damaged: its data cannot be read in full";
    if (got == 0) return "";
    // Both limits are tested before the append, so data never grows past them.
    const std::uint64_t size = data.size() + static_cast<std::uint64_t>(got);
    if (size > MAX_MEMBER_BYTES) {
      return "it expands past the limit of " + mib(MAX_MEMBER_BYTES) + " per member";
    }
    if (size > most) {
      return "damaged: it holds more than the " + std::to_string(most) +
             " bytes its entry declares";
    }
    data.append(piece, static_cast<std::size_t>(got));
  }
}

bool looks_like_zip(std::string_view bytes) {
  // Input shorter than four bytes compares unequal. An archive without entries starts with its end
  // record instead, so it gives false.
  return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

}  // namespace granul
