#pragma once

// A bench's form: a session on a data directory, opened, whose error boxes a watch keeps from
// the end of the page's own setup on, so that a run that met one is not read as a figure.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "host/form/Form.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <utility>

namespace ddl::bench {

class BenchPage {
public:
    explicit BenchPage(std::filesystem::path directory, MethodLanguage language = MethodLanguage::Cpp)
        : m_session(std::move(directory), language) {
        m_session.open();
    }
    ~BenchPage() { form().setView(nullptr); }
    BenchPage(const BenchPage&) = delete;
    BenchPage& operator=(const BenchPage&) = delete;

    Form& form() { return m_session.form(); }
    Session& session() { return m_session; }
    bool failed(benchmark::State& state) const { return m_watch.failed(state); }

protected:
    // The last step of a page's setup: an error box from then on fails the run.
    void watchErrors() { form().setView(&m_watch); }

private:
    Session m_session;
    ErrorWatch m_watch;
};

} // namespace ddl::bench
