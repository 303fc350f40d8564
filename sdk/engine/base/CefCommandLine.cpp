/*
 * Keeps the program name apart from an ordered list of entries. An entry of the form
 * "--name[=value]" is a switch and any other entry is a plain argument. Switches are not indexed:
 * every query rescans the entries with SplitSwitch. Appended switches and arguments therefore stay
 * in insertion order, and GetArgv returns them as stored, without the program name.
 */
#include "engine/CefCommandLine.h"

namespace engine {

namespace {
// "--name[=value]" -> name and value; false for a plain argument.
bool SplitSwitch(const std::string& entry, std::string& name, std::string& value, bool& has_value)
{
    // At least one character must follow "--", so "--" alone and "-x" count as plain arguments.
    if (entry.size() < 3 || entry.compare(0, 2, "--") != 0)
        return false;
    const size_t eq = entry.find('=');
    // For "--size=3", eq is 6, so the name is the 4 characters "size" and the value is "3". For
    // "--flag" the whole rest is the name and there is no value.
    name = entry.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    has_value = eq != std::string::npos;
    value = has_value ? entry.substr(eq + 1) : std::string();
    return true;
}
}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine()
{
    return new CefCommandLine();
}

void CefCommandLine::InitFromArgv(int argc, const char* const* argv)
{
    entries_.clear();
    // argv[0] becomes the program name and is not stored among the entries; null entries become
    // empty arguments.
    program_ = argc > 0 && argv && argv[0] ? CefString(argv[0]) : CefString();
    for (int i = 1; i < argc && argv; ++i)
        entries_.emplace_back(argv[i] ? argv[i] : "");
}

void CefCommandLine::GetArgv(std::vector<CefString>& argv) const
{
    argv = entries_;
}

bool CefCommandLine::HasSwitch(const CefString& name) const
{
    std::string n, v;
    bool has_value;
    for (const CefString& e : entries_) {
        // The first matching entry wins, so a switch given twice reports its earlier occurrence.
        if (SplitSwitch(e.utf8(), n, v, has_value) && n == name.utf8())
            return true;
    }
    return false;
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const
{
    std::string n, v;
    bool has_value;
    for (const CefString& e : entries_) {
        if (SplitSwitch(e.utf8(), n, v, has_value) && n == name.utf8())
            return CefString(v);
    }
    return CefString();
}

void CefCommandLine::AppendSwitch(const CefString& name)
{
    entries_.emplace_back("--" + name.utf8());
}

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value)
{
    entries_.emplace_back("--" + name.utf8() + "=" + value.utf8());
}

void CefCommandLine::AppendArgument(const CefString& argument)
{
    entries_.push_back(argument);
}

void CefCommandLine::GetArguments(ArgumentList& arguments) const
{
    arguments.clear();
    std::string n, v;
    bool has_value;
    for (const CefString& e : entries_) {
        if (!SplitSwitch(e.utf8(), n, v, has_value))
            arguments.push_back(e);
    }
}

}  // namespace engine
