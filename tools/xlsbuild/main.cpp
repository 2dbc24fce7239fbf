// xlsbuild: builds the application data tree from its sources.
//
//   xlsbuild SOURCE_DIR OUTPUT_DIR
//
// Every file of SOURCE_DIR is copied to the same place under OUTPUT_DIR, except workbook sources:
// a folder whose name is a workbook file name followed by ".d" (for example
// "standard_reg.xls.d") becomes that workbook ("standard_reg.xls"). Inside it each sheet is one
// tab-separated text file "<sheet name>.tsv": one line per row, cells separated by tabs, an empty
// cell being nothing between two tabs and a blank cell a single blank. Line ends may be "\n" or
// "\r\n". Cells are stored as text exactly as written. The sheets follow the order of the
// optional file "order.txt" (one sheet name per line); sheets it does not list follow in name
// order. Outputs are rewritten only when their sources are newer.
#include "workbook/workbook.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

bool is_workbook_source(const fs::path& p) {
    std::string name = p.filename().string();
    return fs::is_directory(p) && name.size() > 2 && name.compare(name.size() - 2, 2, ".d") == 0 &&
           name.find('.') < name.size() - 2;
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

ortzshare::Sheet read_tsv(const fs::path& file, const std::string& name) {
    ortzshare::Sheet sheet;
    sheet.name = name;
    for (const std::string& line : read_lines(file)) {
        ortzshare::Row row;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            std::string cell = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            row.push_back(cell.empty() ? ortzshare::Cell() : ortzshare::Cell(cell));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

fs::file_time_type newest(const fs::path& dir) {
    fs::file_time_type t = fs::last_write_time(dir);
    for (const auto& e : fs::directory_iterator(dir))
        t = std::max(t, fs::last_write_time(e.path()));
    return t;
}

bool build_workbook(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (fs::exists(target, ec) && fs::last_write_time(target) >= newest(source)) return true;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().extension() == ".tsv") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> order;
    if (fs::exists(source / "order.txt"))
        for (const std::string& n : read_lines(source / "order.txt"))
            if (!n.empty() && std::find(names.begin(), names.end(), n) != names.end()) order.push_back(n);
    for (const std::string& n : names)
        if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
    ortzshare::Workbook book;
    for (const std::string& n : order)
        book.sheets.push_back(read_tsv(source / (n + ".tsv"), n));
    std::string why;
    if (!ortzshare::save_workbook(target.string(), book, &why)) {
        std::cerr << "xlsbuild: " << source.string() << ": " << why << "\n";
        return false;
    }
    return true;
}

bool build_tree(const fs::path& source, const fs::path& target) {
    bool ok = true;
    fs::create_directories(target);
    for (const auto& e : fs::directory_iterator(source)) {
        fs::path out = target / e.path().filename();
        if (is_workbook_source(e.path())) {
            std::string name = e.path().filename().string();
            ok = build_workbook(e.path(), target / name.substr(0, name.size() - 2)) && ok;
        } else if (e.is_directory()) {
            ok = build_tree(e.path(), out) && ok;
        } else if (e.path().filename() != ".gitkeep") {
            std::error_code ec;
            if (!fs::exists(out, ec) || fs::last_write_time(out) < fs::last_write_time(e.path()))
                fs::copy_file(e.path(), out, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                std::cerr << "xlsbuild: cannot copy " << e.path().string() << ": " << ec.message() << "\n";
                ok = false;
            }
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xlsbuild SOURCE_DIR OUTPUT_DIR\n";
        return 2;
    }
    try {
        return build_tree(argv[1], argv[2]) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "xlsbuild: " << e.what() << "\n";
        return 1;
    }
}
