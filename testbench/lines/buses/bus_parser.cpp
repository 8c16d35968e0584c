// The bus master lines of a bench file, each a kind of line:
//   .i2cmaster NAME SDA SCL [RATE=100k] [TIMEOUT=1m]
//   .i2c       NAME TIME write|read ADDR ... [write|read ADDR ...]...
//   .spimaster NAME CS SCK MOSI MISO [MODE=0] [BITS=8] [RATE=1MEG]
//              [ORDER=MSB|LSB] [CS=LOW|HIGH]
//   .spi       NAME TIME MOSI [HEX...] [MISO [HEX...]]
//   .uartport  NAME [TX=NET] [RX=NET] [BAUD=9600] [BITS=8] [PARITY=N|E|O]
//              [STOP=1|2]
//   .uart      NAME TIME "text" | [HEX...] ...
//   .uart      NAME EXPECT "text" | [HEX...] ... [FROM=T] [TO=T]
// docs/bench.md describes each one.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "testbench/file/line_kinds.h"
#include "testbench/lines/buses/bus_masters.h"

namespace velmo::testbench {

namespace {

// The master of that name and kind; null for none.
template <class Line>
Line* findMaster(BenchFile& bench, const std::string& name) {
    // The table maps a lower-cased name to an index in bench.lines. The pointer form of any_cast
    // gives null when the record is of another type, so a .spi line that names an I2C master is
    // treated like one that names nothing. The result points into bench.lines, so use it before
    // another line is kept.
    const auto found = bench.busMasters.find(lower(name));
    return found == bench.busMasters.end() ? nullptr : std::any_cast<Line>(&bench.lines[found->second].record);
}

// The master a transaction line names, the transaction's record begun;
// null, having failed, for a name that is no such master.
template <class Master, class Transaction>
Master* transactionOf(BenchLine& line, BenchFile& bench, Transaction& t, const std::string& bus,
                      const char* declaration) {
    t.line = line.lineNumber();
    t.text = line.text();
    std::string name;
    if (!line.name(name, ("the " + bus + " master").c_str())) return nullptr;
    Master* master = findMaster<Master>(bench, name);
    if (!master) line.fail("no " + bus + " master " + name + " (declare it above with " + declaration + ")");
    return master;
}

// The three kinds of master share one table, so a UART port can't take the name of an I2C master,
// in whatever case it is written.
bool nameTaken(BenchFile& bench, const std::string& name) { return bench.busMasters.count(lower(name)) != 0; }

// The master's record kept, once nothing is left on its line.
template <class Line>
bool keepMaster(BenchLine& line, BenchFile& bench, Line master) {
    if (!line.endOfLine()) return false;
    // The name is copied first because `master` is moved from on the next line. The index is that
    // of the record just kept, so keep has to come before the table entry: with 4 lines kept
    // already, the new one is at index 4.
    const std::string name = lower(master.name);
    keep(line, bench, std::move(master));
    bench.busMasters.emplace(name, bench.lines.size() - 1);
    return true;
}

bool readName(BenchLine& line, BenchFile& bench, std::string& name) {
    if (!line.name(name, "the bus master's name")) return false;
    if (nameTaken(bench, name)) return line.fail("a bus master named " + name + " is declared above");
    return true;
}

// A whole number from `low` to `high`: an address or a count as a bus
// value (0x50, 0b1010) or as a number (8, 1k).
bool wholeText(BenchLine& line, const std::string& text, int64_t low, int64_t high, int64_t& out,
               const std::string& what) {
    double value = 0;
    // Only a prefix with something after it counts, so a bare 0x goes to numberText. 0x50 gives 80
    // by the first way and 1k gives 1000 by the second.
    const bool radix = text.size() > 2 && text[0] == '0' && (std::tolower(static_cast<unsigned char>(text[1])) == 'x' ||
                                                             std::tolower(static_cast<unsigned char>(text[1])) == 'b');
    if (radix) {
        LevelValue bits;
        if (!line.valueText(text, bits, what.c_str())) return false;
        value = static_cast<double>(bits.bits);
    } else if (!line.numberText(text, value, what.c_str())) {
        return false;
    }
    // The test is made on the double, before the cast, so a value too large for int64_t never
    // reaches the cast. A NaN differs from its own floor and is refused too, as is 1.5.
    if (value != std::floor(value) || value < static_cast<double>(low) || value > static_cast<double>(high)) {
        return line.fail(what + " is a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not " + text);
    }
    out = static_cast<int64_t>(value);
    return true;
}

bool rateText(BenchLine& line, const std::string& text, double& out, const char* what) {
    if (!line.numberText(text, out, what)) return false;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused.
    if (!(out >= 1 && out <= 1e9)) return line.fail(std::string(what) + " is 1 to 1G, not " + text);
    return true;
}

bool nextStartsList(const BenchLine& line) { return !line.atEnd() && !line.peek().quoted && line.peek().text[0] == '['; }

// A bracketed list of hex words, [00 12 xx], each below 2^bits. `any`
// allows xx; `faults` allows a UART byte's !parity or !framing.
bool readList(BenchLine& line, int bits, bool any, bool faults, std::vector<BusWord>& out) {
    std::string inside;
    // The line comes split into words, so a list may span several: [00 12 xx] arrives as "[00",
    // "12" and "xx]". Each is added with a space after it until one ends in a bracket, which gives
    // "00 12 xx ". The first character is dropped unseen, so callers must have checked
    // nextStartsList.
    for (bool first = true;; first = false) {
        if (line.atEnd()) return line.fail("']' expected at the end of the line");
        const BenchWord word = line.take();
        std::string text = word.text;
        if (first) text.erase(0, 1);
        const bool last = !text.empty() && text.back() == ']';
        if (last) text.pop_back();
        inside += text + ' ';
        if (last) break;
    }
    for (char& c : inside) {
        if (c == ',') c = ' ';
    }
    size_t at = 0;
    while ((at = inside.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = inside.find(' ', at);
        std::string item = inside.substr(at, end - at);
        at = end;
        BusWord w;
        // The fault is cut off first, so that only the digits are left for the tests below:
        // 55!parity becomes 55 with the fault PARITY.
        const size_t bang = item.find('!');
        if (bang != std::string::npos) {
            const std::string fault = upper(item.substr(bang + 1));
            item.erase(bang);
            if (!faults) return line.fail("a fault (!" + fault + ") is only for UART bytes");
            if (fault == "PARITY") {
                w.fault = BusWord::Fault::Parity;
            } else if (fault == "FRAMING") {
                w.fault = BusWord::Fault::Framing;
            } else {
                return line.fail("!parity or !framing expected, found !" + fault);
            }
        }
        // One X or several, in either case, stand for any value, stored as -1, which no hex word
        // can give.
        if (upper(item).find_first_not_of('X') == std::string::npos) {
            if (!any) return line.fail("xx (any value) is only for expected words");
            w.value = -1;
        } else {
            // Eight digits are at most 32 bits, so stoull can't overflow and the result is never
            // negative.
            if (item.empty() || item.size() > 8 ||
                item.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                return line.fail("a hex word expected in [...], found '" + item + "'");
            }
            w.value = static_cast<int64_t>(std::stoull(item, nullptr, 16));
            // Anything left after shifting out the allowed bits is too much: with 9 bits, 1FF
            // gives 0 and passes, while 200 gives 1 and fails. The bound on `bits` keeps the shift
            // within the type's width.
            if (bits < 63 && w.value >> bits != 0) {
                return line.fail("[" + item + "] does not fit in " + std::to_string(bits) + " bits");
            }
        }
        out.push_back(w);
    }
    return true;
}

// "text" with \r \n \t \\ \" and \xHH escapes, as bytes.
bool readText(BenchLine& line, std::vector<BusWord>& out) {
    const std::string text = line.take().text;
    for (size_t i = 0; i < text.size(); ++i) {
        // Going through unsigned char keeps each byte in 0 to 255. As a signed char, FF would turn
        // into -1, which means any value.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            if (e == 'r') {
                c = '\r';
            } else if (e == 'n') {
                c = '\n';
            } else if (e == 't') {
                c = '\t';
            } else if (e == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                       std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                // \x41 gives 65. Both digits must be there, or the escape falls to the last branch
                // and yields a plain x.
                c = static_cast<unsigned char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                // An escaped backslash or quote ends up here, and so does an unknown escape, which
                // just loses its backslash.
                c = static_cast<unsigned char>(e);
            }
        }
        out.push_back({c});
    }
    return true;
}

// Words and text items up to the end of the line or a KEY=VALUE.
// An expect line may want no frames at all: [].
bool readBytes(BenchLine& line, const UartPortLine& port, bool expected, std::vector<BusWord>& out) {
    // `given` tells an empty list from no list at all: expect [] is a wish for no frames, while
    // expect alone is an error. A send needs at least one byte either way.
    bool given = false;
    // Items may follow one another, as in "OK" [0D 0A], and their bytes are joined in order.
    while (!line.atEnd() && (line.peek().quoted || nextStartsList(line))) {
        given = true;
        if (line.peek().quoted) {
            if (!readText(line, out)) return false;
        } else if (!readList(line, port.bits, expected, true, out)) {
            return false;
        }
    }
    if (!given || (out.empty() && !expected)) return line.fail("\"text\" or [hex bytes] expected");
    // The widths are checked here since readText knows nothing of the port. On a 5-bit port, A is
    // 65 and 65 >> 5 is 2, so it is refused. The -1 of xx is passed over.
    for (const BusWord& w : out) {
        if (w.value >= 0 && w.value >> port.bits != 0) return line.fail("a byte does not fit in the port's " + std::to_string(port.bits) + " bits");
        if (w.fault == BusWord::Fault::Parity && port.parity == 0) {
            return line.fail("!parity on a port without parity");
        }
    }
    return true;
}

void readAcks(BenchLine& line, std::vector<bool>& acks) {
    while (!line.atEnd()) {
        // The word is only peeked at, so the one that ends the run, such as the next write or
        // recovers, stays for the caller.
        const std::string word = upper(line.peek().text);
        if (line.peek().quoted || (word != "ACK" && word != "NACK")) break;
        acks.push_back(word == "ACK");
        line.take();
    }
}

// Reads one write or read with its address, bytes and responses, and stops at the first word that
// isn't part of it, so the caller can read the next segment from there.
bool readSegment(BenchLine& line, I2cSegment& s) {
    std::string word;
    if (!line.word(word, "write or read")) return false;
    word = upper(word);
    if (word != "WRITE" && word != "READ") return line.fail("write or read expected, found " + word);
    s.read = word == "READ";
    int64_t address = 0;
    // The address is without the read/write bit: 0x50 is 80 and passes, while the shifted form
    // 0xA0 is 160 and fails.
    if (!line.word(word, "the 7-bit address") || !wholeText(line, word, 0, 127, address, "the address")) return false;
    s.address = static_cast<int>(address);
    if (!line.atEnd() && upper(line.peek().text) == "NACK") {
        line.take();
        s.expectAddressNack = true;
        return true;
    }
    if (s.read) {
        if (nextStartsList(line)) {
            if (!readList(line, 8, true, false, s.bytes)) return false;
            s.checkBytes = true;
        } else {
            int64_t count = 0;
            if (!line.word(word, "the byte count or [expected bytes]") ||
                !wholeText(line, word, 1, 65536, count, "the byte count")) {
                return false;
            }
            // Kept as a count: a few characters must not stand for a
            // list of 65,536 expected bytes.
            s.readCount = static_cast<size_t>(count);
        }
        if (s.byteCount() == 0) return line.fail("a read needs at least one byte");
        readAcks(line, s.acks);
        // The responses are given for all bytes or for none: read 0x50 3 ack ack nack is complete,
        // and leaving them out keeps `acks` empty.
        if (!s.acks.empty() && s.acks.size() != s.byteCount()) {
            return line.fail("a read takes one ack or nack per byte read");
        }
        return true;
    }
    if (nextStartsList(line) && !readList(line, 8, false, false, s.bytes)) return false;
    readAcks(line, s.acks);
    // The address has a response too, so two bytes allow up to three. Fewer are accepted.
    if (s.acks.size() > s.bytes.size() + 1) {
        return line.fail("a write takes one ack or nack for the address and each byte");
    }
    // The first response belongs to the address, so write 0x50 [00] nack expects it unanswered
    // just as the short form does, but keeps its bytes.
    s.expectAddressNack = !s.acks.empty() && !s.acks.front();
    return true;
}


bool readI2cMaster(BenchLine& line, BenchFile& bench) {
    I2cMasterLine m;
    m.line = line.lineNumber();
    if (!readName(line, bench, m.name) || !line.name(m.sda, "the SDA net") || !line.name(m.scl, "the SCL net")) {
        return false;
    }
    std::string key, value;
    // The options may come in any order. The loop ends at the first thing that isn't KEY=VALUE,
    // and keepMaster then fails if something is left.
    while (line.keyValue(key, value)) {
        key = upper(key);
        if (key == "RATE") {
            if (!rateText(line, value, m.rate, "RATE")) return false;
        } else if (key == "TIMEOUT") {
            if (!line.timeText(value, m.timeout, "TIMEOUT")) return false;
            // Capped, so that a wait's end is always a time the kernel can hold.
            if (m.timeout <= 0 || m.timeout > 1000000000000000) return line.fail("TIMEOUT is more than 0 and at most 1000s");
        } else {
            return line.fail("RATE= or TIMEOUT= expected, found " + key + "=");
        }
    }
    return keepMaster(line, bench, std::move(m));
}

bool readI2cTransaction(BenchLine& line, BenchFile& bench) {
    I2cTransaction t;
    I2cMasterLine* master = transactionOf<I2cMasterLine>(line, bench, t, "I2C", ".i2cmaster");
    if (master == nullptr || !line.time(t.at, "the start time")) return false;
    // The body runs at least once, so a line with no segment fails in readSegment instead of being
    // stored empty.
    do {
        // The segment test comes first: it rules out recovers before any segment, and it means the
        // loop has just found another word, so peek has one to show.
        if (!t.segments.empty() && upper(line.peek().text) == "RECOVERS" && !line.peek().quoted) {
            line.take();
            t.expectRecovery = true;
            if (!line.atEnd()) return line.fail("recovers ends the line: the recovery ends the transaction");
            break;
        }
        t.segments.emplace_back();
        if (!readSegment(line, t.segments.back())) return false;
    } while (!line.atEnd());
    // Added only once the whole line has been read, so a failed line leaves the master as it was.
    master->transactions.push_back(std::move(t));
    return true;
}

bool readSpiMaster(BenchLine& line, BenchFile& bench) {
    SpiMasterLine m;
    m.line = line.lineNumber();
    if (!readName(line, bench, m.name) || !line.name(m.cs, "the CS net") || !line.name(m.sck, "the SCK net") ||
        !line.name(m.mosi, "the MOSI net") || !line.name(m.miso, "the MISO net")) {
        return false;
    }
    std::string key, value;
    while (line.keyValue(key, value)) {
        key = upper(key);
        int64_t whole = 0;
        if (key == "MODE") {
            if (!wholeText(line, value, 0, 3, whole, "MODE")) return false;
            m.mode = static_cast<int>(whole);
        } else if (key == "BITS") {
            if (!wholeText(line, value, 1, 32, whole, "BITS")) return false;
            m.bits = static_cast<int>(whole);
        } else if (key == "RATE") {
            if (!rateText(line, value, m.rate, "RATE")) return false;
        } else if (key == "ORDER") {
            value = upper(value);
            if (value != "MSB" && value != "LSB") return line.fail("ORDER is MSB or LSB, not " + value);
            m.lsbFirst = value == "LSB";
        } else if (key == "CS") {
            value = upper(value);
            if (value != "LOW" && value != "HIGH") return line.fail("CS is LOW or HIGH (its active level), not " + value);
            m.csActiveHigh = value == "HIGH";
        } else {
            return line.fail("MODE=, BITS=, RATE=, ORDER= or CS= expected, found " + key + "=");
        }
    }
    return keepMaster(line, bench, std::move(m));
}

bool readSpiTransfer(BenchLine& line, BenchFile& bench) {
    std::string word;
    SpiTransfer t;
    SpiMasterLine* master = transactionOf<SpiMasterLine>(line, bench, t, "SPI", ".spimaster");
    if (!master) return false;
    if (!line.time(t.at, "the start time") || !line.word(word, "mosi")) return false;
    if (upper(word) != "MOSI") return line.fail("mosi [words] expected, found " + word);
    if (!nextStartsList(line)) return line.fail("[words] expected after mosi");
    if (!readList(line, master->bits, false, false, t.mosi)) return false;
    if (t.mosi.empty()) return line.fail("a transfer needs at least one word");
    if (!line.atEnd()) {
        if (!line.word(word, "miso") || upper(word) != "MISO") return line.fail("miso [words] expected, found " + word);
        if (!nextStartsList(line)) return line.fail("[words] expected after miso");
        if (!readList(line, master->bits, true, false, t.miso)) return false;
        // SPI shifts a word in for each word out. Since mosi isn't empty, miso [] fails here, so
        // an empty `miso` in the record means only that the line had none, which placeSpiMaster
        // relies on.
        if (t.miso.size() != t.mosi.size()) return line.fail("miso needs as many words as mosi");
    }
    if (!line.endOfLine()) return false;
    master->transfers.push_back(std::move(t));
    return true;
}

bool readUartPort(BenchLine& line, BenchFile& bench) {
    UartPortLine p;
    p.line = line.lineNumber();
    if (!readName(line, bench, p.name)) return false;
    std::string key, value;
    while (line.keyValue(key, value)) {
        key = upper(key);
        int64_t whole = 0;
        if (key == "TX") {
            p.tx = value;
        } else if (key == "RX") {
            p.rx = value;
        } else if (key == "BAUD") {
            if (!rateText(line, value, p.baud, "BAUD")) return false;
        } else if (key == "BITS") {
            if (!wholeText(line, value, 5, 9, whole, "BITS")) return false;
            p.bits = static_cast<int>(whole);
        } else if (key == "PARITY") {
            value = upper(value);
            if (value != "N" && value != "E" && value != "O") return line.fail("PARITY is N, E or O, not " + value);
            p.parity = value == "N" ? 0 : value == "O" ? 1 : 2;
        } else if (key == "STOP") {
            if (!wholeText(line, value, 1, 2, whole, "STOP")) return false;
            p.stopBits = static_cast<int>(whole);
        } else {
            return line.fail("TX=, RX=, BAUD=, BITS=, PARITY= or STOP= expected, found " + key + "=");
        }
    }
    // Checked here as well as in keepMaster, so that a stray word is reported before a missing
    // net.
    if (!line.endOfLine()) return false;
    if (p.tx.empty() && p.rx.empty()) return line.fail("a UART port needs TX= or RX=, or both");
    return keepMaster(line, bench, std::move(p));
}

// The word after the name decides the record: expect makes a UartExpect, and anything else is
// taken as the time of a send. So the text is saved at once, and the port is looked up without
// transactionOf, which starts one fixed kind of record.
bool readUartLine(BenchLine& line, BenchFile& bench) {
    const std::string text = line.text();
    std::string name;
    if (!line.name(name, "the UART port")) return false;
    UartPortLine* port = findMaster<UartPortLine>(bench, name);
    if (!port) return line.fail("no UART port " + name + " (declare it above with .uartport)");
    if (!line.atEnd() && !line.peek().quoted && upper(line.peek().text) == "EXPECT") {
        line.take();
        if (port->rx.empty()) return line.fail("port " + port->name + " has no RX= net to capture");
        UartExpect e;
        e.line = line.lineNumber();
        e.text = text;
        if (!readBytes(line, *port, true, e.bytes)) return false;
        std::string key, value;
        while (line.keyValue(key, value)) {
            key = upper(key);
            if (key == "FROM") {
                if (!line.timeText(value, e.from, "FROM")) return false;
            } else if (key == "TO") {
                if (!line.timeText(value, e.to, "TO")) return false;
            } else {
                return line.fail("FROM= or TO= expected, found " + key + "=");
            }
        }
        if (!line.endOfLine()) return false;
        port->expects.push_back(std::move(e));
        return true;
    }
    if (port->tx.empty()) return line.fail("port " + port->name + " has no TX= net to send on");
    UartSend s;
    s.line = line.lineNumber();
    s.text = text;
    if (!line.time(s.at, "the send time") || !readBytes(line, *port, false, s.bytes) || !line.endOfLine()) {
        return false;
    }
    port->sends.push_back(std::move(s));
    return true;
}

}  // namespace

const LineKind i2cMasterLine = {".i2cmaster", ".i2cmaster NAME SDA SCL [RATE=100k] [TIMEOUT=1m]",
    "An I2C master on two nets.", readI2cMaster, PlaceStage::I2cMasters, placeI2cMaster, "-DD"};
// No stage or placer: the transaction is stored in its master's record and reaches the circuit
// when that is placed. The .spi and .uart kinds work the same way.
const LineKind i2cLine = {".i2c", ".i2c NAME TIME SEGMENT...", "One I2C transaction, START to STOP.",
    readI2cTransaction};
const LineKind spiMasterLine = {".spimaster",
    ".spimaster NAME CS SCK MOSI MISO [MODE=0] [BITS=8] [RATE=1MEG] [ORDER=MSB|LSB] [CS=LOW|HIGH]",
    "An SPI master on four nets.", readSpiMaster, PlaceStage::SpiMasters, placeSpiMaster, "-DDDR"};
const LineKind spiLine = {".spi", ".spi NAME TIME mosi [WORDS] [miso [WORDS]]",
    "One selection: words out, and the words expected back.", readSpiTransfer};
const LineKind uartPortLine = {".uartport",
    ".uartport NAME [TX=NET] [RX=NET] [BAUD=9600] [BITS=8] [PARITY=N|E|O] [STOP=1|2]", "The bench's end of a UART.",
    readUartPort, PlaceStage::UartPorts, placeUartPort, "tx:D rx:R"};
const LineKind uartLine = {".uart", ".uart NAME TIME \"text\" | [BYTES]... / .uart NAME expect ...",
    "Characters sent on TX, or expected on RX.", readUartLine};

}  // namespace velmo::testbench
