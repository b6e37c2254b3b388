// libzip opened with dlopen on first use, its functions looked up by name.
#include "formats/zip_library.h"

namespace granul {

// Fills the table ZipArchive calls libzip through, one slot per exported name. LIBZIP is
// constructed with this function as its look-up step.
bool look_up_zip(void* lib, ZipLibrary& z) {
  // The chain stops at the first name that fails: later slots are then left unwritten, and no
  // further look-up follows to replace the reason dlerror holds.
  return look_up(lib, "zip_error_init", z.error_init) &&
         look_up(lib, "zip_error_fini", z.error_fini) &&
         look_up(lib, "zip_error_strerror", z.error_strerror) &&
         look_up(lib, "zip_source_buffer_create", z.source_buffer_create) &&
         look_up(lib, "zip_source_free", z.source_free) &&
         look_up(lib, "zip_open_from_source", z.open_from_source) &&
         look_up(lib, "zip_discard", z.discard) && look_up(lib, "zip_strerror", z.strerror) &&
         look_up(lib, "zip_get_num_entries", z.get_num_entries) &&
         look_up(lib, "zip_get_name", z.get_name) &&
         look_up(lib, "zip_name_locate", z.name_locate) &&
         look_up(lib, "zip_stat_init", z.stat_init) && look_up(lib, "zip_stat", z.stat) &&
         look_up(lib, "zip_fopen", z.fopen) && look_up(lib, "zip_fread", z.fread) &&
         look_up(lib, "zip_fclose", z.fclose);
}

}  // namespace granul
