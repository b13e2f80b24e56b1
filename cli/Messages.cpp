#include "Messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>

#ifndef KALVO_LOCALEDIR
#define KALVO_LOCALEDIR "/usr/share/locale"
#endif
#ifndef KALVO_LOCALEDIR_FROM_BINDIR
#define KALVO_LOCALEDIR_FROM_BINDIR "../share/locale"
#endif

namespace {

constexpr char kDomain[] = "kalvo-render";

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CatalogueFolder()
{
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return KALVO_LOCALEDIR;
    const std::string path(exe, static_cast<std::size_t>(length));
    const std::string folder = path.substr(0, path.rfind('/'));
    // The build tree compiles the catalogues into a folder beside the program;
    // an installed program finds them where the prefix put them, wherever
    // that prefix was moved (cmake --install --prefix).
    if (IsDirectory(folder + "/locale")) return folder + "/locale";
    if (IsDirectory(folder + "/" KALVO_LOCALEDIR_FROM_BINDIR)) return folder + "/" KALVO_LOCALEDIR_FROM_BINDIR;
    return KALVO_LOCALEDIR;
}

}  // namespace

void UseMessageCatalogue()
{
    // Only the language and the character set: LC_NUMERIC would make strtod
    // and printf take a comma in some locales, where every value of the
    // command line and of --info is written with a point.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    ::bindtextdomain(kDomain, CatalogueFolder().c_str());
    ::textdomain(kDomain);
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}
