#include "conf.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "util/sjis.h"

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

CommandLineFile classifyArgument(const std::string& argument) {
    // substr past the end throws std::out_of_range, which the driver reports
    // as an unknown exception: a name with no dot at all lands there.
    std::string ext = argument.substr(argument.rfind('.'));
    if (ext == ".act")
        return CommandLineFile::ActionFile;
    if (ext == ".xml" || ext == ".XML" || ext == ".lua" || ext == ".LUA")
        return CommandLineFile::PatternFile;
    if (ext == ".bml" || ext == ".BML")
        return CommandLineFile::PackedPattern;
    return CommandLineFile::Unknown;
}

std::string copyIntoUserFolder(const std::string& argument) {
    // Only a "\" of its own separates folders: in a Shift-JIS name such as
    // "ソ-so.bml" the byte 0x5C is the second half of a character.
    std::string source = backslashesToSlashes(argument);
    std::string::size_type slash = source.rfind('/');
    std::string destination = "user/" + (slash == std::string::npos ? source : source.substr(slash + 1));
    if (destination == source)
        return destination;

    std::cout << "copy from '" << source << "' to '" << destination << "'" << std::endl;
    // A source that cannot be read must not replace a pattern already in
    // user/ by an empty file: leave the folder alone and let the load report it.
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return destination;
    const char* temporary = "tmp.bml.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    std::remove(destination.c_str());
    std::rename(temporary, destination.c_str());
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
        actionFile = argument;
        actionKind = 1;
        break;
    case CommandLineFile::PatternFile:
        actionFile = argument;
        actionKind = 2;
        break;
    case CommandLineFile::PackedPattern:
        actionFile = copyIntoUserFolder(argument);
        actionKind = 2;
        break;
    case CommandLineFile::Unknown:
        raiseError(argument + ": can't understand.", "conf", __LINE__);
    }
    fromCommandLine = true;
}
