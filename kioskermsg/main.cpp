// kiosker-msg TYPE TEXT: sends one report to kiosker's autorun channel, the text given in UTF-8
// and sent in GBK, so that a program written in shell (the system updater) can drive the update
// screen. Exit status 0 when sent, 1 when refused or not sent (the reason on standard error), 2
// for a wrong command line.
#include "kioskermsg/autorunsender.h"
#include "platform/programoptions.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: kiosker-msg TYPE TEXT\n"
    "Sends \"TYPE@TEXT\" to kiosker's autorun channel /tmp/autorun_msg.dat, TEXT given in UTF-8 and sent in GBK.\n"
    "The update screen's types: 1 a log line, 2 the title, 3 the progress in percent (TEXT a number),\n"
    "4 the end (kiosker ends a second later), 5 a line of information.\n"
    "kiosker-msg --help, kiosker-msg --version: this text, the version.\n";

// How long kiosker may leave its queue full before the report counts as not sent.
constexpr int kSendTimeoutMs = 5000;

}  // namespace

int main(int argc, char** argv)
{
    const int optionStatus = answerProgramOptions(argc, argv, "kiosker-msg", kUsage);
    if (optionStatus >= 0) return optionStatus;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string datagram;
    std::string why;
    if (!composeAutorunDatagram(argv[1], argv[2], datagram, why) || !sendAutorunDatagram(datagram, kSendTimeoutMs, why)) {
        std::fprintf(stderr, "kiosker-msg: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
