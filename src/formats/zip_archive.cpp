// Zip archives read from memory with libzip, through the table of its functions.
#include "formats/zip_archive.h"

#include "formats/measured_pattern.h"
#include "formats/text.h"
#include "formats/zip_library.h"

namespace granul {

namespace {

// Opens a zip archive over bytes in memory and hands out its member names and contents, calling
// libzip through the function table from zip_library. The constructor either leaves archive_ open
// or reports the failure through bad_input, so the other methods use the handle unchecked. libzip
// reads the caller's buffer in place, so those bytes must outlive the ZipArchive.
constexpr zip_uint64_t MAX_MEMBER_BYTES = 512u << 20;  // bytes; a larger member is refused

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes, const std::string& name)
    : name_(name), zip_(zip_library(name)) {
  zip_error_t error;
  zip_.error_init(&error);
  zip_source_t* source = zip_.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source) archive_ = zip_.open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive_) {
    // The message is copied before error_fini releases it. A failed open leaves the source with
    // the caller, whereas a successful one passes it to the archive.
    const std::string why = zip_.error_strerror(&error);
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
    // An entry whose name libzip cannot give is skipped.
    if (const char* s = zip_.get_name(archive_, static_cast<zip_uint64_t>(i), 0)) out.push_back(s);
  }
  return out;
}

bool ZipArchive::has(const std::string& member) const {
  // Index 0 is a valid entry; a missing member gives -1.
  return zip_.name_locate(archive_, member.c_str(), 0) >= 0;
}

std::string ZipArchive::read(const std::string& member) const {
  zip_stat_t st;
  zip_.stat_init(&st);
  if (zip_.stat(archive_, member.c_str(), 0, &st) != 0)
    bad_input(name_, "member " + member, "missing from the archive");
  // Checked before the buffer is allocated, since st.size sets its length.
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > MAX_MEMBER_BYTES) {
    bad_input(name_, "member " + member, "its size is unknown or too large");
  }
  zip_file_t* f = zip_.fopen(archive_, member.c_str(), 0);
  if (!f)
    bad_input(name_, "member " + member,
              "cannot be opened (" + std::string(zip_.strerror(archive_)) + ")");
  std::string data(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = st.size ? zip_.fread(f, data.data(), st.size) : 0;
  // Closed before the check below, so the error path does not leak the handle.
  zip_.fclose(f);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
    bad_input(name_, "member " + member, "damaged: its data cannot be read in full");
  }
  return data;
}

bool looks_like_zip(std::string_view bytes) {
  return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

}  // namespace granul
