#pragma once
// A command's verbs ("terminal read", "protest init"): the verb named on the
// command line looked up in the command's table, and run on a page of its own.

#include <array>
#include <cstddef>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"

namespace trainradio::cli {

template <class Page>
struct Verb {
  const char* name;
  int (*run)(CliContext&, Page&);
  std::size_t words = 0;  // how many words may follow the verb
};

// The verb the command line names, or nullptr after `usage` on stderr.
template <class Page, std::size_t N>
const Verb<Page>* FindVerb(CliContext& session, const std::array<Verb<Page>, N>& verbs, const char* usage) {
  const auto& command = session.options().command;
  const std::string word = command.size() > 1 ? command[1] : "";
  for (const Verb<Page>& verb : verbs) {
    if (word != verb.name) continue;
    // A word too many was meant for something: better said than dropped.
    if (const auto& rest = session.options().rest; rest.size() > verb.words) {
      session.err() << command[0] << ' ' << word << ": unexpected word \"" << rest[verb.words] << "\" (try --help)\n";
      return nullptr;
    }
    return &verb;
  }
  session.err() << usage << '\n';
  return nullptr;
}

// Runs `verb` on a page created, shown and attached to the session for it.
template <class Page>
int RunOnPage(CliContext& session, const Verb<Page>& verb) {
  Page page(session.state());
  page.Create(nullptr);
  page.Show(true);
  session.Attach(page);
  return verb.run(session, page);
}

}  // namespace trainradio::cli
