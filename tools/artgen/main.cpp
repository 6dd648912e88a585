// palace-artgen: writes the placeholder pictures and sounds that the data folder's art manifest
// names. The game ships no art, so the build makes pictures a player can tell apart (colour,
// emblem, border and label per card class, category, rarity and frame) and short tones. The output is
// the same, byte for byte, on every run: nothing depends on the clock, a random source or the order
// of a directory listing.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artgen/ArtPainter.h"

namespace fs = std::filesystem;

namespace {

// Rows are kept as split, neither padded nor cut to the header's length, so code that pairs cells
// with columns must check both sizes.
struct Table {
    std::vector<std::string> mHeader;
    std::vector<std::vector<std::string>> mRows;
};

// Walks the line once with a single flag for being inside quotes, where commas are plain text. For
// example a,"b,""c""", gives three cells: a, then b,"c" and then an empty one.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, otherwise the first half of
            // a pair would end the quoted part.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(cell);
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    // The last cell has no comma after it, so it is added here. An empty line therefore still
    // gives one empty cell, and a table that was read never has an empty header.
    cells.push_back(cell);
    return cells;
}

// Takes the first line as the header and the others as rows. Lines are cut before quotes are
// looked at, so a quoted cell cannot run over a line break.
bool ReadTable(const fs::path& file, Table& table, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the table " + file.string();
        return false;
    }
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {
            // Left in place, the mark would become part of the first column's name and no {Column}
            // could match it.
            if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF) {
                line = line.substr(3); // a byte-order mark
            }
            table.mHeader = SplitCsvLine(line);
            first = false;
            continue;
        }
        // The file is opened in binary mode, so a blank line may still hold its carriage return.
        // Without this skip it would count as a row with one empty cell.
        if (line.empty() || line == "\r") {
            continue;
        }
        table.mRows.push_back(SplitCsvLine(line));
    }
    return !first;
}

// Splits on spaces and tabs outside quotes and drops the quotes themselves, so label="Two words"
// becomes the single token label=Two words. Empty tokens are never returned, which lets the caller
// read the first character of a token without a check.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string token;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (!token.empty()) {
                out.push_back(token);
                token.clear();
            }
        } else {
            token += c;
        }
    }
    if (!token.empty()) {
        out.push_back(token);
    }
    return out;
}

// Replaces {Column} and {Column:-N} with a row's cells; false when a column is unknown.
bool Fill(const std::string& text, const std::map<std::string, std::string>& cells, std::string& out,
          std::string& error) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string::npos) {
            error = "an unclosed { in " + text;
            return false;
        }
        std::string name = text.substr(i + 1, close - i - 1);
        int drop = 0;
        // The number after :- is how many characters to cut from the end of the cell. With
        // {Name:-2}, a cell holding Card_L gives Card.
        if (const size_t colon = name.find(":-"); colon != std::string::npos) {
            try {
                drop = std::stoi(name.substr(colon + 2));
            } catch (...) {
                error = "a bad cut in {" + name + "}";
                return false;
            }
            name = name.substr(0, colon);
        }
        auto it = cells.find(name);
        if (it == cells.end()) {
            error = "no column " + name;
            return false;
        }
        std::string value = it->second;
        if (drop > 0) {
            // A cell no longer than the cut is used whole instead of becoming empty, so with a cut
            // of 2 the cell ab stays ab.
            value = value.size() > static_cast<size_t>(drop) ? value.substr(0, value.size() - drop) : value;
        }
        out += value;
        // Jumps past the closing brace. The inserted cell is not scanned again, so braces inside
        // table data come out as plain text.
        i = close;
    }
    return true;
}

// Only a backslash followed by n is changed. Any other backslash is copied as it stands.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Asset paths come from a file in the tree, but they still must stay inside the output folder.
bool SafePath(const std::string& path) {
    // Backslashes are refused outright because the split below knows only the forward slash, while
    // Windows also treats a backslash as a separator.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) {
        return false;
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    return true;
}

// Leaves a file alone when it already holds these bytes, so its modification time stays the same
// and tools that compare times see no change.
bool WriteIfChanged(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
    // The result of creating the folder is not looked at here. If the folder is missing, opening
    // the file below fails and that is what gets reported.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Comparing sizes first avoids reading an old file that cannot match.
    if (fs::exists(file, ec) && fs::file_size(file, ec) == bytes.size()) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == bytes) {
            return true;
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

int Usage() {
    std::cerr << "usage: palace-artgen --manifest FILE --tables DATA_FOLDER --out FOLDER\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    fs::path manifest;
    fs::path tables;
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so an argument in last place without one ends in the usage
        // text, whatever its name.
        if (i + 1 >= argc) {
            return Usage();
        }
        if (arg == "--manifest") {
            manifest = argv[++i];
        } else if (arg == "--tables") {
            tables = argv[++i];
        } else if (arg == "--out") {
            out = argv[++i];
        } else {
            return Usage();
        }
    }
    if (manifest.empty() || out.empty()) {
        return Usage();
    }
    if (tables.empty()) {
        // By default the tables are looked for two levels above the manifest file:
        // data/art/list.txt gives data.
        tables = manifest.parent_path().parent_path();
    }
    std::ifstream in(manifest);
    if (!in) {
        std::cerr << "palace-artgen: cannot read " << manifest << "\n";
        return 1;
    }
    // Work runs in two passes: the manifest is first turned into a full list of requests, then the
    // files are made from that list.
    std::vector<ArtGen::ArtRequest> requests;
    // Tables are cached by the name given in from=, so several manifest lines can share one read.
    std::map<std::string, Table> loaded;
    std::string line;
    int lineNumber = 0;
    int failures = 0;
    // Reports a problem and lets the run go on; the count decides the exit code. The line number
    // is right only while the manifest is being read, so the second pass prints its own messages
    // with the asset path instead.
    auto fail = [&](const std::string& why) {
        std::cerr << manifest.string() << ":" << lineNumber << ": " << why << "\n";
        ++failures;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Tokens does not treat a carriage return as a separator, so it would stick to the last
        // value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty() || tokens[0][0] == '#') {
            continue;
        }
        if (tokens.size() < 2) {
            fail("a line needs a kind and a path");
            continue;
        }
        const std::string& kind = tokens[0];
        // Unknown kinds must stop here, because the second pass handles whatever is not a picture,
        // sound or music as text.
        if (kind != "picture" && kind != "sound" && kind != "music" && kind != "text") {
            fail("unknown kind " + kind);
            continue;
        }
        // The rows this line is written for: one per table row, one per number, or just one.
        std::vector<std::map<std::string, std::string>> rows{{}};
        std::map<std::string, std::string> values;
        std::string textContent;
        if (kind == "text") {
            const size_t at = line.find(tokens[1]);
            // The text comes from the raw line, since Tokens would lose its quotes and spacing.
            // One separator after the path is skipped, but only if something follows the path,
            // because substr throws when it starts beyond the end.
            textContent =
                Unescape(line.substr(at + tokens[1].size() + (line.size() > at + tokens[1].size() ? 1 : 0)));
        } else {
            for (size_t t = 2; t < tokens.size(); ++t) {
                // The cut is at the first equals sign, so a value may contain more of them. A
                // repeated key keeps its last value.
                const size_t eq = tokens[t].find('=');
                if (eq == std::string::npos) {
                    fail("expected key=value, got " + tokens[t]);
                    continue;
                }
                values[tokens[t].substr(0, eq)] = tokens[t].substr(eq + 1);
            }
        }
        if (auto it = values.find("from"); it != values.end()) {
            auto& table = loaded[it->second];
            std::string error;
            // An empty header means the table is not loaded yet. A table that could not be opened
            // stays that way and is tried again by the next line naming it.
            if (table.mHeader.empty() && !ReadTable(tables / it->second, table, error)) {
                fail(error);
                continue;
            }
            rows.clear();
            for (const auto& row : table.mRows) {
                std::map<std::string, std::string> cells;
                // Columns beyond the end of a short row are left out, so using one makes Fill
                // report an unknown column rather than insert an empty text.
                for (size_t c = 0; c < table.mHeader.size() && c < row.size(); ++c) {
                    cells[table.mHeader[c]] = row[c];
                }
                rows.push_back(std::move(cells));
            }
            // Removed so that it steers only the expansion and does not reach the request as a
            // value.
            values.erase(it);
        } else if (auto range = values.find("range"); range != values.end()) {
            const size_t dots = range->second.find("..");
            int from = 0;
            int to = -1;
            try {
                from = std::stoi(range->second.substr(0, dots));
                to = std::stoi(range->second.substr(dots + 2));
            } catch (...) {
                fail("bad range " + range->second);
                continue;
            }
            rows.clear();
            // Both ends are included: 1..3 gives rows with i set to 1, 2 and 3. If the end is
            // below the start there are no rows, and the line asks for nothing.
            for (int n = from; n <= to; ++n) {
                rows.push_back({{"i", std::to_string(n)}});
            }
            values.erase(range);
        }
        for (const auto& cells : rows) {
            ArtGen::ArtRequest request;
            request.mKind = kind;
            std::string error;
            if (!Fill(tokens[1], cells, request.mPath, error)) {
                fail(error);
                // Gives up on the remaining rows, so one misspelt column is reported once and not
                // for every row. Requests already added from earlier rows stay.
                break;
            }
            bool ok = true;
            for (const auto& [key, value] : values) {
                std::string filled;
                if (!Fill(value, cells, filled, error)) {
                    fail(error);
                    ok = false;
                    break;
                }
                request.mValues[key] = filled;
            }
            if (!ok) {
                break;
            }
            if (kind == "text") {
                request.mValues["text"] = textContent;
            }
            // Checked after filling, because table cells can bring slashes or dots into the path.
            // A refused path skips just this row.
            if (!SafePath(request.mPath)) {
                fail("unsafe path " + request.mPath);
                continue;
            }
            requests.push_back(std::move(request));
        }
    }
    std::set<std::string> written;
    int pictures = 0;
    int sounds = 0;
    for (const auto& request : requests) {
        // The path is claimed before anything is made, so a later request for it is skipped even
        // if this one fails.
        if (!written.insert(request.mPath).second) {
            continue; // the first line for a path wins
        }
        std::vector<uint8_t> bytes;
        fs::path file = out / request.mPath;
        if (request.mKind == "picture") {
            bytes = ArtGen::PaintPicture(request).EncodePng();
            // Appends to the file name as text, so a dot already in the name is kept. Text files
            // get no ending added and need theirs in the manifest path.
            file += ".png";
            ++pictures;
        } else if (request.mKind == "sound") {
            double hz = 880;
            int ms = 80;
            try {
                hz = std::stod(request.Value("hz", "880"));
                ms = std::stoi(request.Value("ms", "80"));
            } catch (...) {
                std::cerr << "palace-artgen: bad tone for " << request.mPath << "\n";
                ++failures;
                continue;
            }
            bytes = ArtGen::MakeTone(hz, ms);
            file += ".wav";
            ++sounds;
        } else if (request.mKind == "music") {
            int ms = 4000;
            try {
                ms = std::stoi(request.Value("ms", "4000"));
            } catch (...) {
            }
            bytes = ArtGen::MakeTune(request.mPath, ms);
            file += ".wav";
            ++sounds;
        } else {
            const std::string text = request.Value("text");
            bytes.assign(text.begin(), text.end());
        }
        // An empty text is allowed and makes an empty file; for the other kinds no bytes means the
        // making failed.
        if (bytes.empty() && request.mKind != "text") {
            std::cerr << "palace-artgen: nothing made for " << request.mPath << "\n";
            ++failures;
            continue;
        }
        std::string error;
        if (!WriteIfChanged(file, bytes, error)) {
            std::cerr << "palace-artgen: " << error << "\n";
            ++failures;
        }
    }
    // The totals include files left untouched because their bytes already matched. Text files are
    // not counted.
    std::cout << "palace-artgen: " << pictures << " pictures, " << sounds << " sounds in " << out.string()
              << "\n";
    return failures == 0 ? 0 : 1;
}
