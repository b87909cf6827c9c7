#include "stores/conf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <iostream>

#include "bulletml/xmlload.h"
#include "catalogue/bulletinfo.h"
#include "platform/platform.h"
#include "util/error.h"
#include "util/replacefile.h"

const char* const kUsageText =
    " torvex [OPTION] [CONFFILE]\n"
    "  ・以下のオプションを選択するとハイスコアに乗りません\n"
    "\t-e NUM \t 敵の数を指定します\n"
    "\t-w     \t 無敵モードになります\n"
    "\t-d NUM \t この倍率でスローがかかります\n"
    "\t-l NUM \t 0から100までを指定してレベルを設定できます\n"
    "\t-c     \t コンピュータのプレイを眺めます\n"
    "\t-t NUM \t 指定ターン数実行します\n"
    "  ・以下のオプションは選択してもハイスコアに乗ります\n"
    "\t-n NAME\t 名前を指定します\n"
    "\t-s FILE\t 記録ファイルを指定します\n"
    "\t-v NUM \t いろんな情報をNUMターン毎に表示します\n"
    "\t-f     \t シンプルなモードで起動します\n"
    "\t-p     \t プロファイリングをします\n"
    "\t-h     \t このへルプを表示します\n";

namespace {

// Each extension the command line knows, in the order the refusal names them.
struct KnownExtension {
    const char* lower;
    const char* upper;  // also taken; null when only the lower case is
    CommandLineFile kind;
};
const KnownExtension kKnownExtensions[] = {
    {".xml", ".XML", CommandLineFile::PatternFile},
    {".lua", ".LUA", CommandLineFile::PatternFile},
    {".bml", ".BML", CommandLineFile::PackedPattern},
    {".act", nullptr, CommandLineFile::ActionFile},
};

}  // namespace

CommandLineFile classifyArgument(const std::string& argument) {
    const std::string::size_type dot = argument.rfind('.');
    if (dot == std::string::npos)
        return CommandLineFile::Unknown;
    const std::string ext = argument.substr(dot);
    for (const KnownExtension& known : kKnownExtensions)
        if (ext == known.lower || (known.upper != nullptr && ext == known.upper))
            return known.kind;
    return CommandLineFile::Unknown;
}

std::string unknownFileText(const std::string& argument) {
    std::string text = argument + ": can't understand: a file to play ends in ";
    const std::size_t count = std::size(kKnownExtensions);
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + kKnownExtensions[i].lower;
    return text;
}

namespace {

// The whole file, or the reason it cannot be read: what it is when it is no
// plain file or too large for any pattern, else the system's words.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& why) {
    FileRead read = readPatternFile(path);
    why = read.check.why;
    bytes = std::move(read.bytes);
    return read.whole();
}

}  // namespace

std::string copyIntoUserFolder(const std::string& argument) {
    std::string source = separatorsToSlashes(argument);
    std::string::size_type slash = source.rfind('/');
    std::string destination = "user/" + (slash == std::string::npos ? source : source.substr(slash + 1));
    if (destination == source)
        return destination;

    std::cout << "copy from '" << source << "' to '" << destination << "'" << std::endl;
    // A source that cannot be read must neither replace nor fall back on a
    // pattern of the same name already in user/: the player would see an
    // older pattern, or an error about a file they never named.
    std::string bytes, why;
    if (!readWholeFile(source, bytes, why))
        throw UserError(argument + ": cannot read the pattern file: " + why);

    // A game folder without user/ is only an incomplete one; the pattern the
    // player asked for still plays.
    std::error_code error;
    std::filesystem::create_directory("user", error);
    if (!writeFileAtomicallyVia("tmp.bml.tmp", destination, bytes, &why))
        throw UserError(destination + ": cannot write the copy: " + why);
    return destination;
}

Conf::Conf(int argc, char** argv) {
    std::string argument = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (argument.empty())
        return;
    if (argument == "--help") {
        std::cerr << kUsageText << std::flush;
        std::exit(1);
    }
    if (argument == "--version") {
        std::cout << "torvex version ?\n" << std::flush;
        std::exit(0);
    }
    switch (classifyArgument(argument)) {
    case CommandLineFile::ActionFile:
        commandLinePattern = argument;
        commandLineKind = ActionKind::ActionFile;
        break;
    case CommandLineFile::PatternFile:
        commandLinePattern = argument;
        commandLineKind = ActionKind::SinglePattern;
        break;
    case CommandLineFile::PackedPattern:
        try {
            commandLinePattern = copyIntoUserFolder(argument);
        } catch (const UserError& e) {
            commandLinePattern = argument;
            commandLineError = e.what();
        }
        commandLineKind = ActionKind::SinglePattern;
        break;
    case CommandLineFile::Unknown:
        // Said on the error screen, which needs the game this constructor
        // comes before.
        commandLineError = unknownFileText(argument);
        return;
    }
    fromCommandLine = true;
    commandLineFile = commandLinePattern;
}

CatalogueStart catalogueStart(Conf& conf) {
    return CatalogueStart{conf.preloadShots, conf.fromCommandLine, conf.commandLinePattern};
}
