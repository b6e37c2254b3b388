// The run's warnings looked up by their place.
#include "records/run_results.h"

namespace granul {

std::vector<const RunWarning*> warnings_at(const RunResults& results, WarningPlace place) {
  std::vector<const RunWarning*> out;
  for (const RunWarning& w : results.warnings) {
    if (w.place.scope == place.scope && w.place.number == place.number) out.push_back(&w);
  }
  return out;
}

}  // namespace granul
