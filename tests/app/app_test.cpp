// The command line of taxweight: what it accepts, what it refuses and with
// which line, and what reaches the request of a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/failure.h"
#include "app/progress_line.h"
#include "app/replacement_file.h"
#include "app/terminal_text.h"
#include "tests/support/test_streams.h"

namespace taxweight::app {
namespace {

// Drives the command line inside the test process and compares exit status, standard output and
// standard error with what is expected. A test calls run() for a whole command or parse() for the
// request alone, and expect_refused() runs a list of wrong command lines through run(). The last
// tests call the terminal escaping, the progress line and the temporary file names directly. Paths
// of the data files come from macros that the build must define.
const std::string kCases = TAXWEIGHT_WEIGH_CASES;
// This and the next path are built from kCases, which has to stand above them: objects at
// namespace scope in one file are initialised in the order of their definitions.
const std::string kTable = kCases + "/bom_crlf.csv";  // four species, one discrete character
const std::string kMatrix = kCases + "/leaf_beetles_interleaved.nex";
const std::string kFixtures = TAXWEIGHT_TABLE_FIXTURES;

struct Result {
  // Starts outside 0, 1 and 2, the statuses the tests expect, so a result that was never filled in
  // cannot pass for a real one.
  int status = -1;
  std::string out;
  std::string err;
};

// The pointers lead into the strings of args, which must outlive the result. No null pointer
// closes the list, as one would in main(), so the callee has to go by the count it is given.
std::vector<const char*> argv_of(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"taxweight"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return argv;
}

Result run(const std::vector<std::string>& args, bool err_terminal = false) {
  test_support::StringSink out;
  test_support::StringSink err;
  // The flag after each sink says whether that stream counts as a terminal. Standard output never
  // does here; standard error does when a test asks for it, which changes how names are written to
  // it.
  const Streams streams{out, false, err, err_terminal};
  const std::vector<const char*> argv = argv_of(args);
  Result result;
  result.status = run_command_line(static_cast<int>(argv.size()), argv.data(), streams);
  result.out = out.bytes;
  result.err = err.bytes;
  return result;
}

// Stops before the run, so the paths in the arguments need not exist, and a refused command line
// leaves as an exception instead of a status.
CommandLine parse(const std::vector<std::string>& args) {
  const std::vector<const char*> argv = argv_of(args);
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;  // the line on standard error, without "taxweight: " and the pointer
};

// The whole of standard error is compared, with its prefix, its pointer to the help and its
// newline: for {"weigh"} that is "taxweight: FILE is required; see taxweight --help" and a line
// end. An additional warning would therefore fail the case as well.
void expect_refused(const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    const Result result = run(refusal.args);
    // A failed check reports a line of this helper and not the entry of the list it came from, so
    // the arguments are shown with it.
    std::string shown;
    for (const std::string& arg : refusal.args) shown += arg + " ";
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err, "taxweight: " + refusal.message + "; see taxweight --help\n") << shown;
  }
}

// Where a command line has two faults, the case settles which one is named: an unknown command
// goes before the unknown option after it, and an unknown option before the surplus file that its
// value turned into.
TEST(CommandLine, UnknownCommandsOptionsAndArgumentsAreNamed) {
  expect_refused({
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"frobnicate", "--bogus"}, "unknown command \"frobnicate\""},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--bogus", "weigh", kTable}, "unknown option \"--bogus\""},
      {{"weigh", "--bogus", kTable}, "unknown option \"--bogus\""},
      // The unknown option took no value: "red" became the file, the file one too many.
      {{"weigh", "--colour", "red", kTable}, "unknown option \"--colour\""},
      {{"weigh", "-x", kTable}, "unknown option \"-x\""},
      {{"weigh", kTable, "second.csv"}, "unexpected argument \"second.csv\""},
      {{"weigh"}, "FILE is required"},
  });
}

// The message quotes the argument as it was typed, but the suggestion holds the option alone:
// "--formt=json" is quoted whole and answered with "--format". The hint for a format's name is the
// same with a command before it ("weigh FILE --csv") and without one ("--json").
TEST(CommandLine, SlipsAreAnsweredWithWhatWasMeant) {
  expect_refused({
      // A format's name as an option.
      {{"weigh", kTable, "--csv"}, "unknown option \"--csv\" (did you mean --format csv?)"},
      {{"--json"}, "unknown option \"--json\" (did you mean --format json?)"},
      // A letter left out, two swapped, or a value given with =.
      {{"weigh", kTable, "--plt", "p.svg"}, "unknown option \"--plt\" (did you mean --plot?)"},
      {{"weigh", kTable, "--aplha", "0.01"}, "unknown option \"--aplha\" (did you mean --alpha?)"},
      {{"weigh", kTable, "--formt=json"},
       "unknown option \"--formt=json\" (did you mean --format?)"},
      // A data file without the command, and a misspelt command.
      {{"data.csv"},
       "unknown command \"data.csv\" (to weigh a data file: taxweight weigh data.csv)"},
      {{"wiegh", kTable}, "unknown command \"wiegh\" (did you mean weigh?)"},
  });
}

// Each message must repeat the value as typed, so "1e39" and "4x" come back unchanged. Values such
// as -4.37 and -0.05 must be taken as the option's value although they begin with a dash, or the
// message would speak of an unknown option. The cases of --weight-scale add --format tnt, which
// uses the scale, so that the range is the only thing wrong.
TEST(CommandLine, ValuesOutsideTheirRangeAreRefused) {
  const std::string q = "--q: Q must be a finite number above 0, not ";
  const std::string alpha = "--alpha: ALPHA must be a number between 0 and 1, not ";
  const std::string jobs = "--jobs: N must be a whole number of at least 1, not ";
  const std::string scale = "--weight-scale: K must be a number from 1 to 100, not ";
  expect_refused({
      {{"weigh", "--weight-scale", "0.5", "--format", "tnt", kTable}, scale + "0.5"},
      {{"weigh", "--weight-scale", "101", "--format", "tnt", kTable}, scale + "101"},
      {{"weigh", "--weight-scale", "nan", "--format", "tnt", kTable}, scale + "nan"},
      {{"weigh", "--q", "-4.37", kTable}, q + "-4.37"},
      {{"weigh", "--q", "0", kTable}, q + "0"},
      {{"weigh", "--q", "-1", kTable}, q + "-1"},
      {{"weigh", "--q", "nan", kTable}, q + "nan"},
      {{"weigh", "--q", "inf", kTable}, q + "inf"},
      {{"weigh", "--q", "1e39", kTable}, q + "1e39"},  // beyond the float range
      {{"weigh", "--q", "4x", kTable}, q + "4x"},
      {{"weigh", "--alpha", "0", kTable}, alpha + "0"},
      {{"weigh", "--alpha", "1", kTable}, alpha + "1"},
      {{"weigh", "--alpha", "-0.05", kTable}, alpha + "-0.05"},
      {{"weigh", "--alpha", "nan", kTable}, alpha + "nan"},
      {{"weigh", "--jobs", "0", kTable}, jobs + "0"},
      {{"weigh", "--jobs", "-2", kTable}, jobs + "-2"},
      {{"weigh", "--jobs", "1.5", kTable}, jobs + "1.5"},
  });
}

// Every option that another makes useless, beside the same option where it
// works (next test).
TEST(CommandLine, AnOptionWithoutEffectIsAUsageErrorNamingBoth) {
  // Conflicts are reported in one wording whatever the order of the options: --continuous and
  // --discrete give the same line either way round. In the last case of that kind, the first
  // --continuous names column 2 and the second has only the file after it, so it stands for every
  // column and clashes with --discrete. The limit for PHYLIP weights is met closely: scale 6
  // reaches 36, one above 35, while the next test accepts 5.9.
  expect_refused({
      {{"weigh", "--q", "4", "--alpha", "0.01", kTable}, "--alpha has no effect with --q"},
      {{"weigh", "--discrete", "--q", "4", kTable}, "--q has no effect with --discrete"},
      {{"weigh", "--discrete", "--alpha", "0.01", kTable}, "--alpha has no effect with --discrete"},
      {{"weigh", "--discrete", "--pairs", kTable}, "--pairs has no effect with --discrete"},
      {{"weigh", "--pairs", "--format", "csv", kTable},
       "--pairs has no effect with --format csv without --pairs-csv FILE or --species-csv FILE"},
      {{"weigh", "--pairs", "--format", "nexus", kTable},
       "--pairs has no effect with --format nexus"},
      {{"weigh", "--weights", "wa", kTable},
       "--weights has no effect without --format nexus, phylip-weights, raxml-weights or tnt"},
      {{"weigh", "--weights", "wa", "--format", "phylip", kTable},
       "--weights has no effect without --format nexus, phylip-weights, raxml-weights or tnt"},
      {{"weigh", "--weight-scale", "2", "--format", "nexus", kTable},
       "--weight-scale has no effect without --format phylip-weights, raxml-weights or tnt"},
      // pars's weights file ends at Z, 35.
      {{"weigh", "--weight-scale", "6", "--format", "phylip-weights", kTable},
       "--weight-scale 6 gives weights up to 36, and a PHYLIP weights file holds at most 35"},

      {{"weigh", "--sort", "weight", "--format", "json", kTable},
       "--sort has no effect with --format json and no --plot"},
      {{"weigh", "--wide", "--format", "csv", kTable}, "--wide has no effect with --format csv"},
      {{"weigh", "--decimal-comma", kTable}, "--decimal-comma has no effect without --format csv"},
      {{"weigh", "--decimal-comma", "--format", "json", kTable},
       "--decimal-comma has no effect without --format csv"},
      {{"weigh", "--title", "Bees", kTable}, "--title has no effect without --plot"},
      {{"weigh", "--skip", "colour", "--only", "colour", kTable},
       "--skip has no effect with --only"},
      {{"weigh", "--continuous", "--discrete", kTable}, "--continuous excludes --discrete"},
      {{"weigh", "--discrete", "--continuous", kTable}, "--continuous excludes --discrete"},
      {{"weigh", "--continuous", "2", "--discrete", "--continuous", kTable},
       "--continuous excludes --discrete"},
      {{"weigh", "--plot", "", kTable}, "--plot needs a file name, or - for standard output"},
      {{"weigh", "-o", "", kTable}, "-o needs a file name, or - for standard output"},
  });
}

TEST(CommandLine, OptionsThatWorkTogetherAreAccepted) {
  const std::vector<std::vector<std::string>> accepted = {
      {"--q", "4"},
      {"--alpha", "0.01", "--pairs"},
      {"--continuous", "--q", "4", "--pairs"},
      {"--pairs", "--format", "json"},
      {"--weights", "wa", "--format", "nexus"},
      {"--weights", "wa", "--format", "tnt", "--weight-scale", "2.5"},
      {"--weight-scale", "5.9", "--format", "phylip-weights"},
      {"--weight-scale", "100", "--format", "raxml-weights"},
      {"--sort", "weight"},
      {"--sort", "weight", "--format", "csv", "--plot", "chart.svg"},
      {"--wide", "--format", "text"},
      {"--decimal-comma", "--format", "csv"},
      {"--title", "Bees", "--plot", "chart.svg"},
      {"--discrete", "--answers", "answers.txt"},
      // Per column: a column discrete and the rest as their cells say, or
      // all discrete but one, which gives q and the pairs their effect.
      {"--discrete", "2", "--q", "4"},
      {"--discrete", "--continuous", "2", "--q", "4", "--pairs"},
      {"--discrete", "2", "--continuous", "3"},
      {"--species", "2", "--skip", "caste", "--jobs", "1", "--strict", "-o", "table.txt"},
      {"--only", "colour", "--plot", "-", "--output", "table.txt"},
  };
  // Taken by value because the command and the file are put around the options below. The text for
  // a failure is made first and so shows only the options of the case.
  for (std::vector<std::string> args : accepted) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    args.insert(args.begin(), "weigh");
    args.push_back(kTable);
    EXPECT_NO_THROW(parse(args)) << shown;
  }
}

TEST(CommandLine, OptionsOfTheTableReaderAreRefusedForANexusMatrix) {
  for (const std::vector<std::string>& option :
       std::vector<std::vector<std::string>>{{"--continuous"},
                                             {"--discrete"},
                                             {"--species", "1"},
                                             {"--skip", "x"},
                                             {"--only", "x"},
                                             {"--missing", "n/a"},
                                             {"--encoding", "latin1"}}) {
    // Every case needs a fourth argument, so an option without a value is followed by --strict,
    // which is valid for a matrix: {"--continuous"} becomes "weigh --continuous --strict FILE",
    // while {"--species", "1"} becomes "weigh --species 1 FILE". The message must name the option
    // under test and not the filler.
    expect_refused({{{"weigh", option[0], option.size() > 1 ? option[1] : "--strict", kMatrix},
                     option[0] + " has no effect on the NEXUS matrix in " + kMatrix}});
  }
  // The same options on a table run.
  EXPECT_EQ(run({"weigh", "--discrete", "--species", "1", kTable}).status, 0);
}

// Without -o the table itself goes to standard output, so a single "-" elsewhere is already a
// clash, and the message proposes -o FILE. An explicit "-o -" is the same clash but is named as an
// option. With "-o t.txt" the table is out of the way, and the two remaining outputs clash with
// each other.
TEST(CommandLine, OnlyOneOutputGoesToStandardOutput) {
  expect_refused({
      {{"weigh", "--plot", "-", kTable},
       "the table and --plot - both go to standard output: give the table a file with -o FILE"},
      {{"weigh", "--answers", "-", kTable},
       "the table and --answers - both go to standard output: give the table a file with -o FILE"},
      {{"weigh", "-o", "-", "--plot", "-", kTable}, "-o - and --plot - both go to standard output"},
      {{"weigh", "-o", "t.txt", "--plot", "-", "--answers", "-", kTable},
       "--plot - and --answers - both go to standard output"},
  });
}

// Each option reaches its field of the request.
TEST(CommandLine, OptionsFillTheRequest) {
  const WeighCommand command = parse({"weigh", "--species", "Taxon", "--skip", "a,b", "--skip", "c",
                                      "--jobs", "3", "--strict", "--plot", "p.svg", "--title",
                                      "Bees", "-o", "t.txt", "--answers", "a.txt", "folder/x.csv"})
                                   .weigh;
  // The request is part of command, which was copied out of the temporary that parse() returned; a
  // reference into that temporary would dangle after the statement.
  const datafile::WeighRequest& request = command.request;
  EXPECT_EQ(request.table.species_column, "Taxon");
  // A repeated --skip adds to the list instead of replacing it, and a comma separates names within
  // one value: "a,b" and then "c" give three columns.
  EXPECT_EQ(request.table.skip, (std::vector<std::string>{"a", "b", "c"}));
  // One --jobs sets two fields, one for the weighing and one for reading the table. If only one of
  // them were filled, the other stage would ignore the user's limit.
  EXPECT_EQ(request.weighing.jobs, 3);
  EXPECT_EQ(request.table.jobs, 3);
  EXPECT_TRUE(command.strict);
  EXPECT_TRUE(request.plot);
  EXPECT_TRUE(request.answers);
  EXPECT_EQ(request.write.title, "Bees");
  EXPECT_EQ(command.output_path, "t.txt");
  EXPECT_EQ(request.source, "folder/x.csv");

  const WeighCommand plain = parse({"weigh", "--format", "CSV", "--decimal-comma", "--only", "x,y",
                                    "--q", "3.5", "folder/x.csv"})
                                 .weigh;
  // The format was given as "CSV", so this also holds the rule that a format's name is read
  // without regard to case.
  EXPECT_EQ(plain.request.format, datafile::OutputFormat::csv);
  EXPECT_TRUE(plain.request.write.decimal_comma);
  EXPECT_EQ(plain.request.table.only, (std::vector<std::string>{"x", "y"}));
  // An exact comparison is sound here because 3.5 has an exact binary form; a value such as 3.7
  // would depend on how it was rounded to float.
  EXPECT_EQ(plain.request.weighing.fixed_q, 3.5f);
  EXPECT_FALSE(plain.strict);
  EXPECT_FALSE(plain.request.plot);
  EXPECT_FALSE(plain.request.answers);
  // The default depends on the machine, so only its lower bound can be checked.
  EXPECT_GE(plain.request.weighing.jobs, 1);      // one a core
  EXPECT_EQ(plain.request.write.title, "x.csv");  // the file's name without its folders
  const WeighCommand cells =
      parse({"weigh", "--missing", "n/a,-", "--missing", "-999", "--encoding", "latin1", "x.csv"})
          .weigh;
  // Markers for missing cells may look like options or like standard input: "-" within a list and
  // "-999" as a separate argument must both arrive as plain text.
  EXPECT_EQ(cells.request.table.missing, (std::vector<std::string>{"n/a", "-", "-999"}));
  EXPECT_EQ(cells.request.table.encoding, "latin1");
  EXPECT_EQ(parse({"weigh", "--wide", "-"}).weigh.request.write.title, "standard input");
  EXPECT_TRUE(parse({"weigh", "--wide", "-"}).weigh.request.write.wide);
}

// --discrete and --continuous alone give every column their kind, with
// COLUMN,... the columns named; the word the data file needs is the file,
// wherever the option stands.
TEST(CommandLine, KindOptionsForEveryColumnOrForSome) {
  using datafile::CharacterKind;
  // An empty `all` means that no kind was given for every column. In "--discrete x.csv" the only
  // word is needed as the file, so the option covers all columns; in "--discrete wing,3 x.csv" a
  // word remains for the file, so "wing,3" names columns. In the last two cases both happen at
  // once: discrete for all, continuous for wing.
  const struct {
    std::vector<std::string> args;
    std::optional<CharacterKind> all;
    std::vector<std::string> discrete, continuous;
  } cases[] = {
      {{"--discrete", "x.csv"}, CharacterKind::discrete, {}, {}},
      {{"x.csv", "--continuous"}, CharacterKind::continuous, {}, {}},
      {{"--discrete", "wing,3", "x.csv"}, std::nullopt, {"wing", "3"}, {}},
      {{"x.csv", "--discrete", "wing", "--discrete", "colour"},
       std::nullopt,
       {"wing", "colour"},
       {}},
      {{"--discrete", "--continuous", "wing", "x.csv"}, CharacterKind::discrete, {}, {"wing"}},
      {{"--continuous", "wing", "x.csv", "--discrete"}, CharacterKind::discrete, {}, {"wing"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "weigh");
    const datafile::WeighRequest request = parse(args).weigh.request;
    EXPECT_EQ(request.source, "x.csv") << args[1];
    EXPECT_EQ(request.table.forced_kind, c.all) << args[1];
    EXPECT_EQ(request.table.discrete_columns, c.discrete) << args[1];
    EXPECT_EQ(request.table.continuous_columns, c.continuous) << args[1];
  }
}

TEST(CommandLine, StrictGivesStatus1WhenACharacterIsNotWeighed) {
  const std::string partly = kCases + "/not_all_weighed.csv";  // two of its three not weighed
  EXPECT_EQ(run({"weigh", partly}).status, 0);
  // The same file gives 0 without --strict, so the status comes from the option and not from the
  // data alone. It is 1 and not the 2 of a refused command; the line after shows that --strict by
  // itself does not fail a run.
  EXPECT_EQ(run({"weigh", "--strict", partly}).status, 1);
  EXPECT_EQ(run({"weigh", "--strict", kTable}).status, 0);
}

// A table saved by Excel on Windows as "CSV": refused with the line and the
// byte, and read with its encoding, its names in UTF-8 in the JSON.
TEST(CommandLine, AWindows1252TableIsRefusedOrReadWithItsEncoding) {
  const std::string table = kFixtures + "/collectors_windows1252.csv";
  const Result refused = run({"weigh", table});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  // A fault in the data is reported as file, line and reason, without the pointer to the help that
  // ends a usage error.
  EXPECT_EQ(refused.err, "taxweight: " + table +
                             ":7: byte 0xE9 is not UTF-8: save the table as \"CSV UTF-8\", or "
                             "give --encoding windows-1252\n");
  const Result read = run({"weigh", "--encoding", "windows-1252", "--format", "json", table});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("(Moure, Gu\xc3\xa9rin)"), std::string::npos) << read.out;
  // The literal is split before "ez" because a hexadecimal escape takes in every hex digit that
  // follows, and e is one. The bytes E2 80 93 are an en dash, which windows-1252 has and Latin-1
  // lacks, so the case tells the two encodings apart.
  EXPECT_NE(read.out.find("(M\xc3\xbcller, Fran\xc3\xa7oise \xe2\x80\x93 N\xc3\xba\xc3\xb1"
                          "ez)"),
            std::string::npos)
      << read.out;
  EXPECT_EQ(read.out.find("\xef\xbf\xbd"), std::string::npos);  // no U+FFFD
}

// --answers that no character fits: no answers to write, so the run fails
// as for an output that cannot be written, and leaves every file as it was.
// When some character fits, the answers are written and the others named.
TEST(CommandLine, AnswersThatNoCharacterFitsFailTheRun) {
  const std::string folder = testing::TempDir();
  const std::string unequal = folder + "/unequal_counts.csv";  // 3 specimens of Apis, 2 of Bombus
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before run() opens it. The later writes rely on the same.
  std::ofstream(unequal) << "species,wing,leg\nApis,1.0,2\nApis,1.2,2.5\nApis,1.1,2.2\n"
                            "Bombus,2.0,3\nBombus,2.2,3.1\n";
  const std::string partial = folder + "/one_unequal.csv";  // leg: 2 specimens and 1
  // The last cell is empty, which leaves Bombus one measurement of leg against two of Apis, while
  // wing has two of each. So exactly one character fits.
  std::ofstream(partial) << "species,wing,leg\nApis,1.0,2\nApis,1.2,2.5\nBombus,2.0,3\n"
                            "Bombus,2.2,\n";
  const std::string answers = folder + "/answers.txt";
  const std::string table = folder + "/weights.txt";
  // Both outputs exist beforehand with known contents, so that an untouched file can be told from
  // one that was emptied, removed or written anew.
  for (const std::string& file : {answers, table}) std::ofstream(file) << "old\n";
  const auto contents = [](const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const Result failed = run({"weigh", "--answers", answers, "-o", table, unequal});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "taxweight: " + answers +
                            ": no answers to write: no character fits a dialogue run: wing "
                            "(specimens per species differ), leg (specimens per species "
                            "differ)\n");
  EXPECT_EQ(contents(answers), "old\n");
  // The table's own file must be unchanged too, although the weights could have been computed: a
  // failed run may not replace one output and leave the other old.
  EXPECT_EQ(contents(table), "old\n");

  const Result partly = run({"weigh", "--answers", answers, "-o", table, partial});
  EXPECT_EQ(partly.status, 0) << partly.err;
  EXPECT_NE(contents(answers), "old\n");
  EXPECT_NE(contents(table), "old\n");
  EXPECT_EQ(partly.err,
            "taxweight: warning: " + answers + " leaves out: leg (specimens per species differ)\n");
}

TEST(CommandLine, VersionGivesTheCopyrightAndLicence) {
  const Result result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  // The version is joined to the literals around it when the program is compiled, so
  // TAXWEIGHT_VERSION has to be a string literal and not a variable.
  EXPECT_EQ(result.out, "taxweight " TAXWEIGHT_VERSION
                        "\n"
                        "Copyright (c) 2026 the taxweight authors\n"
                        "License: MIT License.\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST(TerminalText, ControlCharactersAreEscaped) {
  // Only a newline at the very end is kept: "two\nlines\n" has its first one escaped and its last
  // one left. Other control bytes become a short escape (tab, carriage return) or three octal
  // digits, so 0x1B turns into \033. Bytes that form no complete UTF-8 sequence are escaped
  // singly, as are both bytes of a control character such as U+009B; other letters pass unchanged.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain name\n", "plain name\n"},
      {"\x1b]0;owned\a title\n", "\\033]0;owned\\007 title\n"},  // would retitle the window
      {"\x1b[2J\x1b[H", "\\033[2J\\033[H"},                      // would clear the screen
      {"tab\there\r\n", "tab\\there\\r\n"},
      {"two\nlines\n", "two\\nlines\n"},
      {"\x7f\x01\x1f", "\\177\\001\\037"},
      {"\xc2\x9b"
       "31m",
       "\\302\\23331m"},  // U+009B, the one-byte CSI
      {"\x9b"
       "31m",
       "\\23331m"},  // the same byte alone: no UTF-8
      {"Ch\xc3\xa4"
       "fer \xe2\x80\x94 ok",
       "Ch\xc3\xa4"
       "fer \xe2\x80\x94 ok"},             // letters stay
      {"\xc2\xa0", "\xc2\xa0"},            // U+00A0 is no control
      {"cut \xe2\x80", "cut \\342\\200"},  // a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_for_terminal(c.text), c.shown) << c.text;
}

TEST(CommandLine, NamesReachATerminalEscapedAndAFileAsTheyAre) {
  // No file is expected under this name, so opening it fails and the message carries the name to
  // standard error. The first two runs differ only in the terminal flag, which shows that the flag
  // decides the escaping.
  const std::string name = "\x1b]0;owned\a.csv";
  const std::string reason = ": cannot open: No such file or directory\n";
  EXPECT_EQ(run({"weigh", name}, true).err, "taxweight: \\033]0;owned\\007.csv" + reason);
  EXPECT_EQ(run({"weigh", name}, false).err, "taxweight: " + name + reason);
  EXPECT_EQ(run({"weigh", "--\x1b[2J"}, true).err,
            "taxweight: unknown option \"--\\033[2J\"; see taxweight --help\n");
}

TEST(ProgressLine, ShownOnATerminalAfterASecondAndClearedAtTheEnd) {
  {
    test_support::StringSink err;
    ProgressLine hidden(err, false);
    // Waits beyond the one-second delay, so that the silence checked below comes from the false
    // flag and not from the line being too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    hidden.update(1, 2);
    hidden.clear();
    EXPECT_EQ(err.bytes, "");  // a pipe, a file or CI
  }
  // Declared outside the inner block because the line writes to it once more when it is destroyed,
  // and that last output is checked after the block.
  test_support::StringSink err;
  {
    ProgressLine line(err, true);
    line.update(1, 3);  // within the first second: nothing yet
    EXPECT_EQ(err.bytes, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    line.update(2, 3);
    // The carriage return goes back to the start of the line and ESC [ K erases from the cursor to
    // its end, so a shorter text leaves no remains of a longer one.
    EXPECT_EQ(err.bytes, "\rtaxweight: weighed 2 of 3 characters\033[K");
  }  // cleared when the run ends
  EXPECT_EQ(err.bytes, "\rtaxweight: weighed 2 of 3 characters\033[K\r\033[K");
  const char* const ci = std::getenv("CI");
  // The value is copied because setenv() below may invalidate the pointer that getenv() returned.
  // The pointer itself is then used only to tell whether CI was set, so that the variable is put
  // back in that case and otherwise stays unset.
  const std::string was = ci == nullptr ? "" : ci;
  ::setenv("CI", "true", 1);
  EXPECT_FALSE(progress_wanted(true));
  ::unsetenv("CI");
  EXPECT_TRUE(progress_wanted(true));
  EXPECT_FALSE(progress_wanted(false));
  if (ci != nullptr) ::setenv("CI", was.c_str(), 1);
}

TEST(ReplacementFile, TheTemporaryNameIsCutShortToFitTheFolder) {
  const std::string a237(237, 'a');
  std::string accents;  // 127 letters of two bytes: 254 bytes
  for (int i = 0; i < 127; ++i) accents += "\u00e9";
  // Of a name's 237 bytes that fit, two-byte letters can fill only 236, which is 118 letters. With
  // an "a" in front, 1 + 236 makes exactly 237 and nothing more is lost.
  const std::string accents118 = accents.substr(0, 236);
  // The limit covers the leading dot, the kept part of the name and the 17 bytes of
  // ".taxweight-XXXXXX": 255 - 18 = 237, and for a limit of 20 two bytes remain, "ch". At 18 or
  // less nothing of the name remains and one of the two dots goes as well. The result never falls
  // below those 17 bytes, even for a limit of 9.
  const struct {
    std::string name;
    std::size_t longest;
    std::string temporary;  // the name of the template beside it
  } cases[] = {
      {"chart.svg", 255, ".chart.svg.taxweight-XXXXXX"},
      // A dot and 17 bytes more: 237 bytes is the longest name kept whole.
      {a237, 255, "." + a237 + ".taxweight-XXXXXX"},
      {a237 + "b", 255, "." + a237 + ".taxweight-XXXXXX"},
      {a237 + std::string(18, 'b'), 255, "." + a237 + ".taxweight-XXXXXX"},
      // The cut falls on the second byte of a letter: the letter goes; one
      // byte further on, it falls between two letters.
      {accents, 255, "." + accents118 + ".taxweight-XXXXXX"},
      {"a" + accents, 255, ".a" + accents118 + ".taxweight-XXXXXX"},
      {"chart.svg", 20, ".ch.taxweight-XXXXXX"},
      {"chart.svg", 18, ".taxweight-XXXXXX"},
      {"chart.svg", 9, ".taxweight-XXXXXX"},
  };
  for (const auto& c : cases) {
    // The limit applies to the file's name alone, so the folder "/w/" is not counted, and it is
    // passed in by hand, so no such folder has to exist.
    EXPECT_EQ(temporary_template("/w/" + c.name, c.longest), "/w/" + c.temporary)
        << c.name.size() << " bytes, at most " << c.longest;
  }
}

}  // namespace
}  // namespace taxweight::app
