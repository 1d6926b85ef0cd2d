/*
 * Turns the arguments into a Request in two passes. The first pass only looks for -h or --help
 * before any "--". The second pass sorts every argument into the command word, at most one input
 * file, or the -o/--output and --code-file options. Parsing stops at the first bad argument and
 * describes it in `error`. helpText holds the usage text that --help prints.
 */
#include "cli/command_line.h"

#include "platform/hardening/terminal_text.h"

#include <string_view>

namespace orvelin::cli {
namespace {

bool isHelp(std::string_view arg) { return arg == "-h" || arg == "--help"; }

// Help wins over every other argument, wherever it stands before "--".
bool asksForHelp(int argc, const char* const* argv) {
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--", "-h" is an operand, so it does not ask for help.
        if (arg == "--") return false;
        if (isHelp(arg)) return true;
    }
    return false;
}

bool parseDirection(std::string_view word, Direction& direction) {
    if (word == "encode") {
        direction = Direction::Encode;
        return true;
    }
    if (word == "decode") {
        direction = Direction::Decode;
        return true;
    }
    return false;
}

// Reads the value of an option given as "--name VALUE" or "--name=VALUE".
bool takeValue(std::string_view name, int argc, const char* const* argv, int& i,
               std::optional<std::string>& value, std::string& error) {
    const std::string_view arg = argv[i];
    // Giving an option twice is refused, not resolved by last-wins. -o and --output share
    // outputPath, so "-o a --output b" is refused as well.
    if (value) {
        error = std::string(name) + " is given twice";
        return false;
    }
    // "--output=x" gives "x". "--output x" takes the next argument and advances i, so the loop
    // skips it. The next argument is taken even if it starts with "-": in "-o --code-file",
    // "--code-file" becomes the output path.
    if (arg.size() > name.size() && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
    } else if (i + 1 < argc) {
        value = std::string(argv[++i]);
    } else {
        error = std::string(name) + " needs a value";
        return false;
    }
    // "--output=" reaches here with an empty value and is refused.
    if (value->empty()) {
        error = std::string(name) + " needs a non-empty value";
        return false;
    }
    return true;
}

bool startsWithOption(std::string_view arg, std::string_view name) {
    // Matches the bare name or the name followed by "=". So "-ofile" and "--outputs" match no
    // option and end up as unknown options.
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
}

struct Operands {
    bool haveCommand = false;
    bool haveInput = false;
};

// A word that is not an option: the command first, then at most one file.
bool takeOperand(std::string_view arg, Operands& seen, Request& request, std::string& error) {
    // The first operand must be exactly "encode" or "decode"; "Encode" is refused.
    if (!seen.haveCommand) {
        if (!parseDirection(arg, request.direction)) {
            error = "unknown command " + platform::quotedName(arg) + " (expected encode or decode)";
            return false;
        }
        seen.haveCommand = true;
        return true;
    }
    if (seen.haveInput) {
        error = "more than one input file given";
        return false;
    }
    seen.haveInput = true;
    // "-" is standard input, as usual.
    if (arg != "-") request.inputPath = std::string(arg);
    return true;
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, Request& request, std::string& error) {
    // Resets every field, so nothing from an earlier use of `request` survives.
    request = Request{};
    if (asksForHelp(argc, argv)) {
        request.help = true;
        return true;
    }
    Operands seen;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool ok = true;
        // "-", an empty argument, and everything after "--" are operands. So "-- -o" makes "-o"
        // the input file.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            ok = takeOperand(arg, seen, request, error);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (startsWithOption(arg, "-o") || startsWithOption(arg, "--output")) {
            // "--output" has '-' as its second character, so arg[1] == 'o' holds only for "-o" and
            // "-o=VALUE".
            ok = takeValue(arg[1] == 'o' ? "-o" : "--output", argc, argv, i, request.outputPath, error);
        } else if (startsWithOption(arg, "--code-file")) {
            ok = takeValue("--code-file", argc, argv, i, request.codeFilePath, error);
        } else {
            error = "unknown option " + platform::quotedName(arg);
            ok = false;
        }
        if (!ok) return false;
    }
    // A file operand is only ever taken after the command, so this case means there were no
    // operands at all.
    if (!seen.haveCommand) {
        error = "no command given (expected encode or decode)";
        return false;
    }
    // "-" is standard output, as it is standard input; a file of that name
    // is "./-".
    if (request.outputPath == "-") request.outputPath.reset();
    return true;
}

// Returns a string literal, so the pointer stays valid for the whole run.
const char* helpText() {
    return R"(Usage: orvelin-codec encode|decode [FILE] [-o OUT] [--code-file PATH]

Encodes or decodes FILE (standard input when FILE is absent or "-") with a
session code, byte for byte as Orvelin's window does, and writes the result to
standard output, or with -o OUT (--output OUT) to OUT ("-o -" is standard
output). OUT keeps its old text until the new one is whole on disk, also when
the run is killed: a file rewritten in place (other links, or a folder that
takes no new files) gets a backup copy first, and the next save of OUT puts
back the old text of one cut short. A full disk or the file size limit leaves
OUT as it was. Ended by SIGINT, SIGTERM or SIGHUP, it removes its temporary
file first and OUT stays as it was. Input from a pipe goes to an unnamed file
in $TMPDIR (else /tmp) first, so that it costs little memory.

Every byte is coded as given, zero bytes and bare line feeds included. The
window's editor differs: it holds a text only up to its first zero byte, and
opening a file there turns each lone CR or LF into CR LF.

Decoding, though, ignores bytes 0..32 (line breaks, spaces, tabs) at the end
of its input: an encoded text never holds them, but an editor or "echo >>"
may have added them.

The session code (6 to 10 characters, UTF-8, all of them in Windows-1251) is
never taken from the command line. The first of these that is there is used:
  --code-file PATH   the first line of PATH (a regular file), up to its line
                     break: LF, CR LF or a lone CR
  ORVELIN_CODE       the environment variable (even when set but empty)
  the terminal       asked for without echo on the terminal itself (/dev/tty,
                     or the console), even when standard error is elsewhere

A code that holds a control character (below 32, or DEL) is refused. As ssh
treats a private key, a code file that other users may change (group- or
world-writable, or another user's) is refused, and one they may read is used
with a warning: keep it chmod 600. ORVELIN_CODE is wiped from the program's
own environment once read.

Exit status: 0 done; 1 the codec refused the text or the code (its message is
printed and nothing is written); 2 a usage, session code or file error (a
code file that is not a regular file or that others may change, a code with a
control character, an input file changed while it was encoded, a write error
such as a full disk or the file size limit).
)";
}

}  // namespace orvelin::cli
