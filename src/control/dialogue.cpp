// The run parameter dialogue.
#include "control/dialogue.h"

#include <string>
#include <vector>

#include "control/attach.h"
#include "platform/errors.h"
#include "records/labels.h"

namespace granul {

namespace {

// Fills the run state from questions on the console, the alternative to an instruction file. One
// Dialogue is handed through the question groups in a fixed order, and each group stores its
// answers in the record areas of RunState, whose tables are indexed from 1. Answers may come from
// standard input redirected from a file, so adding, dropping or moving a question shifts the
// meaning of every later answer line. The closing confirmation starts the run, repeats the
// questions or stops the program.
constexpr int MAX_SPECIAL = 50;

// Writes the prompt lines and reads the answer line.
std::string ask(RunState& rs, const std::vector<std::string>& prompt) {
  for (const std::string& line : prompt) rs.console.write(line);
  // Only the last prompt line is handed to the read, so the prompt must hold at least one line.
  return rs.console.read(prompt.back());
}

// Wraps the run state by reference and counts the answers, so that an error can name the answer it
// came from. Code that reads the console without going through read() must raise the count itself.
struct Dialogue {
  RunState& rs;
  int answers = 0;  // console answers read, for messages

  // The count goes up before the reading, so the first answer is number 1.
  std::string read(const std::vector<std::string>& prompt) {
    ++answers;
    return ask(rs, prompt);
  }
  int yes(const std::vector<std::string>& prompt) { return is_yes(read(prompt)) ? 1 : 0; }
  int count(const std::vector<std::string>& prompt) {
    const std::string answer = read(prompt);
    return FieldReader(answer, "console answer", answers).I(3, trim_right(prompt.back()));
  }
  // A reflection: h k l in free format; numbers it lacks count as 0.
  Miller reflection(const std::string& prompt) {
    ++answers;
    const std::string answer = rs.console.read(prompt);
    const std::vector<std::string> items = free_items(answer);
    const std::string where = "console answer " + std::to_string(answers) + " (" + prompt + ")";
    int hkl[3] = {0, 0, 0};
    // Items after the third are ignored, and missing ones stay 0: "1 1" gives 1 1 0.
    for (std::size_t i = 0; i < items.size() && i < 3; ++i) hkl[i] = item_to_int(items[i], where);
    return {hkl[0], hkl[1], hkl[2]};
  }
};

// The label of a typed reflection; an index that does not fit its four columns is refused.
std::string typed_label(const Dialogue& d, const Miller& m) {
  for (const int index : {m.h, m.k, m.l}) {
    if (index < -999 || index > 9999) {
      throw InputError("console answer " + std::to_string(d.answers) + ": the Miller index " +
                       std::to_string(index) + " does not fit the four columns of a label");
    }
  }
  return make_label(m.h, m.k, m.l);
}

void ask_switches(Dialogue& d) {
  RecordIO& io = d.rs.IO;
  RecordFOUR& four = d.rs.FOUR;
  io.LFCOEF = d.yes({" Output fourier coefficients? <Y OR N>  (A1)"});
  io.LSTOKE = d.yes({" Output stokes determined coeff. <Y OR N> (A1)"});
  io.LAVAL = d.yes({" Output A values? <Y OR N>  (A1)"});
  io.LSTRN = d.yes({" Output strain values? <Y OR N>  (A1)"});
  const int n =
      d.count({format_line("' Set no. of coeff. ? <default & max =' I4 '> (I3)'", {four.NSTOK})});
  // A value outside the range leaves the default standing without a message. With 120
  // coefficients, 40 is taken, while 10, 120 and 200 change nothing.
  if (n > 10 && n < four.NSTOK) four.NSTOK = n;
  const int step = d.count(
      {format_line("' Set column length step size? <default=' F5.2 '> (I3)'", {four.STEPL})});
  // Taken only from 11 to 199; otherwise the step size shown in the prompt stays.
  if (step > 10 && step < 200) four.STEPL = static_cast<float>(step);
  io.LPLRAW = d.yes({" Plot input reflection data? <Y OR N> (A1)"});
  io.LVOLUM = d.yes({" Print voluminous intermediate results? <Y OR N> (A1)"});
  d.rs.INPT.NBKPT = d.count({" No. of points at scan ends to be background (I3)?"});
  io.LPLFCO = d.yes({" Plot the unfolded profile fourier coefficients?  <Y OR N> (A1)"});
  io.LPLUFO = d.yes({" Plot unfolded reflection pair scan?  <Y OR N> (A1)"});
  io.LPLEPS = d.yes({" Plot average epsilon vs L(N)? <Y OR N> (A1)"});
  io.LPLFCL = d.yes({" Plot fcoef vs L(N) to get crystallite size? <Y OR N>  (A1)"});
  io.LPLFCD = d.yes({" Plot fcoef vs 1/d**2 at various L values? <Y OR N>  (A1)"});
}

void ask_methods_and_lengths(Dialogue& d) {
  // Padding to nine characters keeps substr within the string when the answer is short. "YNY"
  // switches on methods 1 and 3 and leaves 2 and 4 to 9 off.
  const std::string signals = pad(d.read({" Give signals for the nine methods of",
                                          " determining d and epsilon. <Y OR N> (9A1)"}),
                                  9);
  for (int k = 1; k <= 9; ++k) d.rs.IO.LMETH(k) = is_yes(signals.substr(k - 1, 1)) ? 1 : 0;
  const std::string prompt = " Give three values of \"L\" for plotting fcoef vs (1/d)**2  (3I3).";
  FieldReader lengths(d.read({prompt}), "console answer", d.answers);
  for (int i = 1; i <= 3; ++i) {
    // The three lengths stand side by side in fields of three columns: "060120180" gives 60, 120
    // and 180.
    d.rs.IO.PLOTL(i) = lengths.F(3, 0, "length " + std::to_string(i) + " of" + prompt);
  }
}

void report_reflection_list(RunState& rs) {
  report(rs.out,
         "/ ' THE FOLLOWING REFLECTIONS WILL BE USED' ' IN THE ANALYSIS FOR CRYSTALLITE "
         "SIZE AND STRAIN...'",
         {});
  std::vector<FmtValue> labels;
  for (int n = 1; n <= rs.INPT.NREFS; ++n) labels.emplace_back(rs.EMERGC.LABELS(n, 1));
  // Ten labels go on a line; with none chosen the heading stands alone.
  if (!labels.empty()) report(rs.out, "( 10( 3X A12 ) )", labels);
}

void ask_reflections(Dialogue& d) {
  RunState& rs = d.rs;
  // Zero is also what the answer "all reflections" leaves behind, as no list is then read.
  // Clearing it here makes a repeated entry start a new list in place of the earlier one.
  rs.INPT.NREFS = 0;
  if (d.yes({" Use all reflections in data files? <Y OR N> (A1)"})) {
    rs.console.write(" PROCESS ALL REFLECTIONS IN FILES.");
    report(rs.out, " PROCESS ALL REFLECTIONS IN FILES.");
    return;
  }
  rs.console.write(" Enter the required reflections, one per line as  h k l  (3I4).");
  rs.console.write("  terminate by entering  -99 for h");
  for (;;) {
    const Miller m = d.reflection("reflection h k l");
    if (m.h <= -99) break;
    // A full list does not end the entry: further reflections are refused one by one until -99 is
    // typed.
    if (rs.INPT.NREFS == MAXREF) {
      rs.console.write(" NO MORE THAN 50 REFLECTIONS CAN BE USED; THIS ONE IS REFUSED.");
      continue;
    }
    rs.INPT.NREFS += 1;
    rs.EMERGC.LABELS(rs.INPT.NREFS, 1) = typed_label(d, m);
  }
  report_reflection_list(rs);
}

// One subset: members until -999 closes it (true) or -99 leaves the subset entry (false).
bool ask_one_subset(Dialogue& d) {
  RunState& rs = d.rs;
  int members = 0;
  rs.console.write(" Enter the subsets of reflections, one per line");
  rs.console.write(" as h k l (3I4).  terminate subset by h= -99, go on to next input by h= -999");
  for (;;) {
    const Miller m = d.reflection("subset reflection h k l");
    if (m.h == -99) return false;  // a subset begun but not closed is dropped
    // A subset beyond the tenth would be written past the table's end: refused at once.
    if (m.h <= -999 || rs.EMERG.NSUBS == MAXSUB) {
      // After ten closed subsets only -99 still leaves normally; any other line ends the program
      // here. The lines below rely on stop not returning.
      if (rs.EMERG.NSUBS == MAXSUB) stop(" TOO MANY SUBSETS ");
      // The count rises only when a subset is closed, so the labels of a dropped one are not
      // counted.
      rs.EMERG.NSUBS += 1;
      rs.EMERG.NSUB(rs.EMERG.NSUBS) = members;
      return true;
    }
    members += 1;
    // Checked before the label is stored, since the member number is its row in the table.
    if (members > MAXREF) stop(" TOO MANY REFLECTIONS PER SUBSET");
    // Column 1 holds the reflections of the whole run, so subsets start at column 2. While the
    // third subset is typed NSUBS is 2, and its labels go to column 4.
    rs.EMERGC.LABELS(members, rs.EMERG.NSUBS + 2) = typed_label(d, m);
  }
}

void ask_subsets(Dialogue& d) {
  if (!d.yes({" Of the reflections used are there special ",
              " combinations for Warren-Averbach treatment? <Y OR N> (A1)"})) {
    return;
  }
  // Each call takes one subset, and -99 ends the loop.
  while (ask_one_subset(d)) {
  }
}

void ask_special_control(Dialogue& d, int& special_lines) {
  RunState& rs = d.rs;
  if (!d.yes({" Special control of the stokes coefficients? <Y OR N> (A1)"})) return;
  rs.console.write(" Enter method signal as I2 followed by weight power as F3.1.");
  rs.console.write(" There must be one line for each  reflection, in order, being treated in run.");
  rs.console.write(" Method 0 is least-squares fit over whole region.");
  rs.console.write(" Method 1 is least-squares fit in noise region.");
  rs.console.write(" Method -1 stops input.");
  rs.console.write(
      " Powers should be between one and four.  The higher  values give the best fit at low L.");
  for (;;) {
    ++d.answers;
    FieldReader line(rs.console.read("special control line (I2, F3.1)"), "console answer",
                     d.answers);
    // The fields are read by column: "012.5" is method 1 with power 2.5.
    const int signal = line.I(2, "method signal");
    const float power = line.F(3, 1, "weight power");
    // A negative signal, a power below 1 or a full table ends the entry, and the line just read is
    // not stored. A power above four is accepted.
    if (signal < 0 || power < 1.0f || special_lines == MAX_SPECIAL) return;
    special_lines += 1;
    rs.EMERG.MSIGR(special_lines) = signal;
    rs.EMERG.WPOWR(special_lines) = power;
  }
}

void ask_method(Dialogue& d, int& special_lines) {
  const std::string answer = d.read({" Deconvolution of the unfolded line by direct ",
                                     " methods? <Y> or Stokes Fourier methods? <N>"});
  // Only N or n selects the Stokes methods; an empty or any other answer means the direct ones.
  // Special control of the coefficients is asked for the Stokes methods alone.
  const bool stokes = !answer.empty() && (answer[0] == 'N' || answer[0] == 'n');
  d.rs.IO.ISTOKS = stokes ? 1 : 0;
  if (stokes) ask_special_control(d, special_lines);
}

// Quitting needs no value here because it ends the program inside confirm.
enum class Decision { Go, Repeat };

// The three lines are shown again after an answer that is none of G, R and Q; the two empty
// lines only the first time.
Decision confirm(Dialogue& d) {
  for (bool first = true;; first = false) {
    d.rs.console.write(" If you wish to proceed with the run answer \"G\"");
    d.rs.console.write(" If you wish to repeat the data entry answer \"R\"");
    d.rs.console.write(" If you wish to bail out, i.e. quit, answer \"Q\"");
    if (first) {
      d.rs.console.write("");
      d.rs.console.write("");
    }
    ++d.answers;
    const std::string answer = d.rs.console.read("proceed, repeat or quit (G, R or Q)");
    const char c = answer.empty() ? ' ' : answer[0];
    if (c == 'Q' || c == 'q') stop(" PROGRAM HALTED AS PER REQUEST.");
    if (c == 'G' || c == 'g') return Decision::Go;
    if (c == 'R' || c == 'r') return Decision::Repeat;
  }
}

}  // namespace

// The report must be open and the subset count set to zero beforehand, as INPVT does, because the
// reflection questions write to the report and subsets are added after the count. The Dialogue is
// made outside the loop, so answer numbers run on through a repeated entry.
void run_parameter_dialogue(RunState& rs, int& special_lines) {
  Dialogue d{rs};
  do {
    rs.console.write("");
    rs.console.write("");
    rs.console.write(" Prepare to enter GRANUL run parameters.");
    rs.console.write("");
    rs.console.write("");
    ask_switches(d);
    ask_methods_and_lengths(d);
    ask_reflections(d);
    ask_subsets(d);
    ask_method(d, special_lines);
  } while (confirm(d) == Decision::Repeat);
}

}  // namespace granul
