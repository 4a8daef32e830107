#include "envstore/mtdtable.h"

#include "envstore/diag.h"
#include "envstore/textutil.h"
#include "platform/devroot.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

constexpr size_t s_lineSize = 512;
constexpr const char s_nodeTemplate[] = "/dev/mtdblock ";
static_assert(sizeof s_nodeTemplate - 1 == ENV_NODE_PLACEHOLDER + 1);

// /proc/mtd as a text stream, read through the kernel seam.
class MtdTable {
public:
    explicit MtdTable(sysio::Fd fd) : m_fd(std::move(fd)) {}

    // True once a read has met the end of the table.
    bool atEnd() const { return m_atEnd; }

    // The next line with its newline, NUL-terminated. Of a line longer than the buffer the rest is
    // skipped, so that its tail is never taken for a line of its own.
    void readLine(char (&line)[s_lineSize])
    {
        size_t length = 0;
        for (int c = nextChar(); c >= 0; c = nextChar()) {
            if (length < s_lineSize - 1) line[length++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        line[length] = '\0';
    }

private:
    int nextChar()
    {
        if (m_pos == m_length) {
            ssize_t n;
            do n = sysio::read(m_fd.get(), m_buffer, sizeof m_buffer);
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                m_atEnd = true;
                return -1;
            }
            m_length = static_cast<size_t>(n);
            m_pos = 0;
        }
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }

    sysio::Fd m_fd;
    char m_buffer[s_lineSize];
    size_t m_length = 0;
    size_t m_pos = 0;
    bool m_atEnd = false;
};

// Next piece of `text` (from *cursor) that ends at one of `delimiters`; empty pieces are skipped.
// Cuts the piece off in place; null when none is left.
char* nextPiece(char** cursor, const char* delimiters)
{
    char* start = *cursor + std::strspn(*cursor, delimiters);
    if (*start == '\0') {
        *cursor = start;
        return nullptr;
    }
    char* end = start + std::strcspn(start, delimiters);
    if (*end != '\0') *end++ = '\0';
    *cursor = end;
    return start;
}

// Writes the digits of "mtd<digits>:" at the node's placeholder when they fit; false otherwise.
bool addressPartition(const char* line, char* node)
{
    if (std::strncmp(line, "mtd", 3) != 0) return false;
    size_t digits = std::strspn(line + 3, "0123456789");
    if (digits == 0 || digits > ENV_NODE_SIZE - ENV_NODE_PLACEHOLDER - 1 || line[3 + digits] != ':') return false;
    std::memcpy(node + ENV_NODE_PLACEHOLDER, line + 3, digits);
    return true;
}

bool isHeader(const char* line) { return strnicmp(line, "dev:", 4) == 0; }

}  // namespace

void env_prepare_node(char* node)
{
    std::memset(node, 0, ENV_NODE_SIZE);
    std::memcpy(node, s_nodeTemplate, sizeof s_nodeTemplate - 1);
}

int GetMatchID(char* line)
{
    char* cursor = line;
    if (!nextPiece(&cursor, "\"\t\r\n")) return 0;
    while (char* piece = nextPiece(&cursor, ".\t\r\n"))
        if (strnicmp(piece, "u-boot env", 10) == 0) return static_cast<unsigned char>(line[3]);
    return 0;
}

int env_find_partitions(char* path1, char* path2)
{
    sysio::Fd fd(sysio::open(devroot::path("/proc/mtd").c_str(), O_RDONLY));
    if (!fd.valid()) {
        env_note_line("open file\t/proc/mtd\tfail");
        return 0;
    }
    MtdTable table(std::move(fd));
    char line[s_lineSize];
    do {
        if (table.atEnd()) {
            std::printf(" end of\tfile");
            return 0;
        }
        table.readLine(line);
    } while (!isHeader(line));

    char* nodes[2] = {path1, path2};
    int count = 0;
    while (count < 2) {
        table.readLine(line);
        // A last line without its newline is not examined.
        if (table.atEnd()) {
            if (count == 0) std::printf("search mtd partition to end of file /proc/mtd");
            break;
        }
        char uncut[s_lineSize];
        std::memcpy(uncut, line, std::strlen(line) + 1);
        if (GetMatchID(line) == 0) continue;
        if (!addressPartition(uncut, nodes[count]))
            env_note("mtd partition\t%.*s\thas no device number that a node can take\n",
                     static_cast<int>(std::strcspn(uncut, " \t\r\n")), uncut);
        ++count;
    }
    return count;
}
