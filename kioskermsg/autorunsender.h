// The sending end of kiosker's autorun channel (common/autorunchannel.h), for the programs that
// drive its screens: an updater written in shell sends its reports through kiosker-msg.
#pragma once

#include <string>

// Builds the datagram "<type>@<text>" with `utf8Text` in GBK, as kiosker reads it. false, with
// the reason in `why`, when it cannot be sent as given: `type` is not 1 to 9 decimal digits, a
// character of the text is not well-formed UTF-8 or has no GBK code (it would arrive as something
// else), or the datagram is longer than kiosker reads.
bool composeAutorunDatagram(const char* type, const char* utf8Text, std::string& datagram, std::string& why);

// Sends `datagram` to the channel under the device root, waiting at most `timeoutMs` while
// kiosker's queue is full. false, with the reason in `why`, when it was not sent (nothing listens
// there, the queue stayed full, the path does not fit a socket address).
bool sendAutorunDatagram(const std::string& datagram, int timeoutMs, std::string& why);
