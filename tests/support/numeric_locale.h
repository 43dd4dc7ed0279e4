// A process locale whose decimal point is a comma, for tests of texts that must keep the "C"
// rules whatever locale the process runs under; LC_NUMERIC comes back when the object goes.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "tests/framework/temp_dir.h"

namespace rztest {

struct NumericLocale {
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    TempDir dir;
    ~NumericLocale() { std::setlocale(LC_NUMERIC, old.c_str()); }

    // An installed locale with a decimal comma when there is one, else one compiled here from a
    // definition of its numbers alone.
    bool use_comma_locale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name)) return true;
        write_file(dir / "comma.def", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                      "grouping 3;3\nEND LC_NUMERIC\n");
        const std::string cmd = "localedef -c -i " + (dir / "comma.def").string() + " -f UTF-8 " +
                                (dir / "xx_COMMA.UTF-8").string() + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == -1) return false;
        const char* had = std::getenv("LOCPATH");
        std::string old_path = had ? had : "";
        setenv("LOCPATH", dir.str().c_str(), 1);
        const bool ok = std::setlocale(LC_NUMERIC, "xx_COMMA.UTF-8") != nullptr;
        if (had)
            setenv("LOCPATH", old_path.c_str(), 1);
        else
            unsetenv("LOCPATH");
        return ok;
    }
};

} // namespace rztest
