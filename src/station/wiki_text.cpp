/*
 * Supplies the mini-wiki text: the built-in default, or the contents of info.txt opened relative
 * to the working directory. When no entry of that name exists, the default is written there once
 * and returned. An existing file is read as UTF-8, and the default is returned when that read
 * fails.
 */
#include "station/wiki_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text_file.hpp"

namespace talvane {

// A view of a string literal, so the text lives for the whole run.
std::string_view default_wiki_text() {
    static constexpr std::string_view text =
        "============================================================\n"
        "              TALVANE - MINI WIKI (MULTI-POSTES)\n"
        "============================================================\n"
        "Fichier info.txt éditable.\n"
        "\n"
        "1. CONFIGURATION INITIALE : Ouvrez \"📂 Menu Principal -> ⚙ Paramètres de "
        "Communication\". Choisissez votre modèle d'Icom (IC-7300, IC-705, IC-9700, IC-7100, "
        "IC-7610), son port COM et connectez.\n"
        "2. CONTRÔLE VFO : Molette ou Saisie en MHz, flèches clavier pour fréquence/pas (STEP). "
        "Gère la HF, VHF et UHF jusqu'à 1.3 GHz selon le poste.\n"
        "3. PTT : Barre d'espace active l'émission si la souris est sur l'app. TX LOCK active le "
        "Toggle PTT.\n"
        "4. BASES DE DONNÉES : SQL local + EiBi Space, synchro stations probables automatique à "
        "l'heure UTC.\n"
        "5. BACKUPS : Sauvegardes de vos configurations et de vos mémoires complètes au format "
        "CSV.\n";
    return text;
}

namespace {

// Only where no file of that name exists, even one made a moment ago or a link (O_EXCL,
// O_NOFOLLOW); a write that fails (a full disk) removes what it began, so that the next start
// writes it whole.
void write_default_wiki_file() {
    // Any failure to open gives up silently, an existing name included; 0666 is still reduced by
    // the process umask.
    const int fd = ::open(kWikiFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    std::string_view rest = default_wiki_text();
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        // A write cut short by a signal is retried, and a partial write loops on with the rest.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes written or any other error ends the loop with text left over.
        if (n <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 || !rest.empty()) {
        ::unlink(kWikiFile);
    }
}

} // namespace

std::string load_wiki_text() {
    struct stat info {};
    // Only a name that does not exist at all creates the file. lstat looks at a link itself, and
    // other errors such as denied access fall through to the read.
    if (::lstat(kWikiFile, &info) != 0 && errno == ENOENT) {
        write_default_wiki_file();
        return std::string(default_wiki_text());
    }
    // A file that does not read as UTF-8 is left as it is.
    if (auto text = read_utf8_file(kWikiFile)) {
        return std::move(text).value();
    }
    return std::string(default_wiki_text());
}

} // namespace talvane
