// Session scripts of ortzhost.
#include "session.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace ortzhost {

bool split_line(const std::string& text, Line& line, std::string& error) {
    line.command.clear();
    line.args.clear();
    line.rest.clear();
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    size_t command_end = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
                if (words.size() == 1) command_end = i;
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        error = "unclosed quote";
        return false;
    }
    if (in_word) words.push_back(word);
    if (words.empty()) return true;
    line.command = words.front();
    line.args.assign(words.begin() + 1, words.end());
    if (command_end != std::string::npos) {
        size_t start = text.find_first_not_of(" \t", command_end);
        if (start != std::string::npos) line.rest = text.substr(start);
    }
    return true;
}

Session::Session(const Options& options, Library& library, std::ostream& out, std::ostream& err)
    : options_(options), library_(library), out_(out), err_(err) {
    add_command("call", [this](const Line& l) { return cmd_call(l); });
    add_command("echo", [this](const Line& l) { return cmd_echo(l); });
}

void Session::add_command(const std::string& name, Handler handler) { commands_[name] = std::move(handler); }

int Session::fail(const Line& line, const std::string& message, int code) {
    err_ << "ortzhost: " << line.file << ":" << line.number << ": " << message << "\n";
    return code;
}

int Session::run_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err_ << "ortzhost: cannot read session script " << path << "\n";
        return kExitUsage;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        err_ << "ortzhost: cannot read session script " << path << "\n";
        return kExitUsage;
    }
    return run_text(text.str(), path);
}

int Session::run_text(const std::string& text, const std::string& name) {
    // Parse every line first, so that a syntax error anywhere stops the script before it runs.
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        Line line;
        line.file = name;
        line.number = number;
        std::string error;
        if (!split_line(raw, line, error)) return fail(line, error, kExitUsage);
        if (commands_.find(line.command) == commands_.end())
            return fail(line, "unknown command '" + line.command + "'", kExitUsage);
        lines.push_back(std::move(line));
    }
    for (const Line& line : lines) {
        int rc = commands_[line.command](line);
        if (rc != kExitOk) return rc;
    }
    return kExitOk;
}

int Session::cmd_call(const Line& line) {
    if (line.args.size() != 1) return fail(line, "call takes one command entry name", kExitUsage);
    const std::string& name = line.args[0];
    void* address = library_.find(name);
    if (address == nullptr) return fail(line, "no command entry '" + name + "' in the library", kExitLibrary);
    out_ << "> call " << name << "\n";
    out_.flush();
    auto entry = reinterpret_cast<int (*)(void)>(address);
    int rc = entry();
    out_ << "< " << name << " returned " << rc << "\n";
    return kExitOk;
}

int Session::cmd_echo(const Line& line) {
    out_ << line.rest << "\n";
    return kExitOk;
}

} // namespace ortzhost
