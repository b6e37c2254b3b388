// A phase's context: references to just the records it reads and writes, and to what the run
// state lends it (the console, the file units, the report sink, the results, the thread count),
// under the names the run state gives them. It is made from the run state, or from a larger
// context that holds those names, by `of`. The records are held by reference, so a const
// context still lets the phase write them.
//
//   GRANUL_CONTEXT(PlotContext, IO, EMERG, RECRD9, units, out);
//   PLTUFO(PlotContext::of(rs));
#pragma once

#include "platform/console.h"
#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"
#include "records/run_results.h"

namespace granul {

// Every name a context may hold, with its type. Never made: it only lends its member types.
struct ContextNames : RunRecords {
  ContextNames() = delete;
  Console console;
  Units units;
  RunResults results;
  int threads;
  ReportSink out;
};

}  // namespace granul

// Applies a macro to each of its arguments (no limit on their number but the depth below).
#define GRANUL_PARENS ()
#define GRANUL_EXPAND(...) GRANUL_EXPAND3(GRANUL_EXPAND3(GRANUL_EXPAND3(__VA_ARGS__)))
#define GRANUL_EXPAND3(...) GRANUL_EXPAND2(GRANUL_EXPAND2(GRANUL_EXPAND2(__VA_ARGS__)))
#define GRANUL_EXPAND2(...) GRANUL_EXPAND1(GRANUL_EXPAND1(GRANUL_EXPAND1(__VA_ARGS__)))
#define GRANUL_EXPAND1(...) __VA_ARGS__
#define GRANUL_FOR_EACH(macro, ...) \
  __VA_OPT__(GRANUL_EXPAND(GRANUL_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define GRANUL_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(GRANUL_FOR_EACH_AGAIN GRANUL_PARENS(macro, __VA_ARGS__))
#define GRANUL_FOR_EACH_AGAIN() GRANUL_FOR_EACH_STEP

#define GRANUL_CONTEXT_MEMBER(name) decltype(::granul::ContextNames::name)& name;
#define GRANUL_CONTEXT_FROM_RUN(name) run.name,
#define GRANUL_CONTEXT(Context, ...)                                  \
  struct Context {                                                    \
    GRANUL_FOR_EACH(GRANUL_CONTEXT_MEMBER, __VA_ARGS__)               \
    template <class Run>                                              \
    static Context of(Run& run) {                                     \
      return {GRANUL_FOR_EACH(GRANUL_CONTEXT_FROM_RUN, __VA_ARGS__)}; \
    }                                                                 \
  }
