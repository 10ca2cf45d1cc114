#include "teams/listing.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sqd/load_buffer.h"
#include "sqd/reader.h"
#include "support/messages.h"
#include "text/json.h"
#include "text/name_text.h"
#include "text/shift_jis_text.h"
#include "support/write_errors.h"
#include "teams/file_frame.h"

namespace rostrix {

int listUnits = 0;

namespace {

// The text of one listing line after its path, put together in place and
// written with one request: the line holds only copies of fields and small
// numbers, which need no formatting engine.
class LineText {
public:
    // The text of a fixed-width field, up to its first NUL.
    LineText& field(const char* text, std::size_t width) {
        const std::size_t n = fieldLength(text, width);
        std::memcpy(text_ + length_, text, n);
        length_ += n;
        return *this;
    }
    // A name field as listings write it (UTF-8 after -u).
    LineText& name(const char* text, std::size_t width) {
        if (!utf8Text) return field(text, width);
        length_ += writeShiftJisAsUtf8(fieldText(text, width), text_ + length_);
        return *this;
    }
    LineText& number(int value) {
        // The digits are made backwards from the unsigned magnitude, which
        // also holds the most negative int.
        char digits[10];
        int count = 0;
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) text_[length_++] = '-';
        while (count > 0) text_[length_++] = digits[--count];
        return *this;
    }
    LineText& put(char c) {
        text_[length_++] = c;
        return *this;
    }
    // Writes `path`, then the text.
    void write(std::FILE* out, const char* path) const {
        noteWrite(out, std::fputs(path, out) >= 0);
        noteWrite(out, std::fwrite(text_, 1, length_, out) == length_);
    }

private:
    // Room for the longest team-script line after its path: 4 numbers of at
    // most 11 characters, 3 cells of at most 3 digits, 5 fields of at most 39
    // bytes, 12 tabs and a newline (261 bytes); after -u each byte of a name
    // may take four (\xHH), which makes 846.
    char text_[1024];
    std::size_t length_ = 0;
};

// The image every listed file is parsed into, kept for the whole run like
// ploadBuffer rather than allocated and freed for each file: a block of that
// size may come back as fresh memory, and every page of fresh memory costs a
// page fault.
SqdImage* listingImage = nullptr;

// The file's image as a listing needs it, or nullptr after the message
// parseSQDfile gives when memory runs out.
const SqdImage* parseForListing(const char* path, const unsigned char* buffer) {
    if (listingImage == nullptr) listingImage = allocateSQDimage();
    if (listingImage == nullptr) {
        say(Note("out-of-memory").string("place", "parseSQDfile"), "not enough memory in parseSQDfile\n");
        return nullptr;
    }
    parseSQDteams(listingImage, path, buffer);
    return listingImage;
}

}  // namespace

void writeTeamScriptLine(std::FILE* out, const char* path, int t, const TeamRecord& team) {
    LineText line;
    line.put('\t').number(t).put('\t');
    for (int k = 0; k < kSlotCount; ++k) {
        if (team.vek[k] != nullptr) {
            line.number(team.vek[k]->sourceIndex).put('\t').number(team.position[k]).put('\t');
        } else {
            line.number(-1).put('\t').number(-1).put('\t');
        }
    }
    line.name(team.player, kTeamPlayerSize).put('\t').name(team.name, kTeamNameSize);
    for (int k = 0; k < kSlotCount; ++k) {
        line.put('\t');
        if (team.vek[k] != nullptr) line.name(vekName(*team.vek[k]), kVekNameSize);
    }
    line.put('\n').write(out, path);
}

void writeUnitLines(std::FILE* out, const char* path, const TeamRecord& team) {
    for (int k = 0; k < kSlotCount; ++k) {
        const VekRecord* vek = team.vek[k];
        if (vek == nullptr) continue;
        LineText line;
        line.put('\t').number(vek->sourceIndex).put('\t').number(team.position[k]).put('\t');
        line.name(vekName(*vek), kVekNameSize).put('\n').write(out, path);
    }
}

namespace {

// The objects of --json: one per line that the text listing writes, with the
// same values, typed. Each is built in one string that every line reuses,
// from the fields that every line of the file begins with, made once.
std::string jsonLine;
std::string jsonStart;

void beginJsonLines(const char* type, const char* path) {
    jsonStart.clear();
    JsonObject(jsonStart).string("type", type).string("path", platform::shownPath(path));
}

void writeJsonLine(std::FILE* out) {
    jsonLine += '\n';
    noteWrite(out, std::fwrite(jsonLine.data(), 1, jsonLine.size(), out) == jsonLine.size());
}

void writeTeamJson(std::FILE* out, int t, const TeamRecord& team) {
    jsonLine = jsonStart;
    JsonObject object = JsonObject::resume(jsonLine);
    object.number("team", t);
    std::string& slots = object.value("slots");
    slots += '[';
    for (int k = 0; k < kSlotCount; ++k) {
        if (k > 0) slots += ',';
        const VekRecord* vek = team.vek[k];
        if (vek == nullptr) {
            slots += "null";
            continue;
        }
        JsonObject(slots)
            .number("unit", vek->sourceIndex)
            .number("cell", team.position[k])
            .name("name", fieldText(vekName(*vek), kVekNameSize))
            .close();
    }
    slots += ']';
    object.name("player", fieldText(team.player, kTeamPlayerSize))
        .name("name", fieldText(team.name, kTeamNameSize))
        .close();
    writeJsonLine(out);
}

void writeUnitJson(std::FILE* out, int t, const TeamRecord& team) {
    for (int k = 0; k < kSlotCount; ++k) {
        const VekRecord* vek = team.vek[k];
        if (vek == nullptr) continue;
        jsonLine = jsonStart;
        JsonObject::resume(jsonLine)
            .number("team", t)
            .number("slot", k)
            .number("unit", vek->sourceIndex)
            .number("cell", team.position[k])
            .name("name", fieldText(vekName(*vek), kVekNameSize))
            .close();
        writeJsonLine(out);
    }
}

// Lists the file whose bytes `read` brought into ploadBuffer (0 from it) or
// failed to.
int listLoaded(int read, const char* path, std::FILE* out) {
    const SqdImage* image = read == 0 ? parseForListing(path, ploadBuffer) : nullptr;
    if (image == nullptr) {
        failSaveFile(path);
        // A file read whole but not parsed is one that memory ran out for.
        return read == 0 ? -1 : 1;
    }
    beginSaveFile(path);
    if (jsonOutput) beginJsonLines(listUnits ? "unit" : "team", path);
    for (int t = 0; t < kTeamCount; ++t) {
        const TeamRecord& team = image->team[t];
        if (!isPresentTeam(team)) continue;
        if (verbose) sayProgress(Note("team-listed").number("team", t), "Dump team %d\n", t + 1);
        if (jsonOutput) {
            if (listUnits) {
                writeUnitJson(out, t, team);
            } else {
                writeTeamJson(out, t, team);
            }
        } else if (listUnits) {
            writeUnitLines(out, path, team);
        } else {
            writeTeamScriptLine(out, path, t, team);
        }
    }
    endSaveFile();
    return 0;
}

}  // namespace

int DumpTeamData(const char* path, std::FILE* out) { return listLoaded(readSQDfile(path, ploadBuffer), path, out); }

int DumpTeamStream(std::FILE* in, const char* path, std::FILE* out) {
    return listLoaded(readSQDstream(in, path, ploadBuffer), path, out);
}

}  // namespace rostrix
