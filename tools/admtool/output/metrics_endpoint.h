// The metrics served for Prometheus to scrape, at http://ADDRESS:PORT/metrics,
// by prometheus-cpp's pull library: its server runs on threads of its own,
// each scrape calling `collect` there, so `collect` locks what it reads.
// admtool built without prometheus-cpp refuses to start one.
#ifndef ADMTOOL_OUTPUT_METRICS_ENDPOINT_H
#define ADMTOOL_OUTPUT_METRICS_ENDPOINT_H

#include <functional>
#include <memory>
#include <vector>

#include "output/listen_address.h"
#include "output/metric_families.h"
#include "result.h"

namespace admtool {

class MetricsEndpoint {
public:
    using Collect = std::function<std::vector<MetricFamily>()>;

    // Listens at once; an address that cannot be had (a port in use, an
    // address not on this machine) is an error that names it.
    static Result<std::unique_ptr<MetricsEndpoint>> Start(const ListenAddress &listen, const Collect &collect);

    virtual ~MetricsEndpoint() = default;
    // Where it listens: the port the system chose when 0 was asked for.
    virtual ListenAddress Address() const = 0;
};

} // namespace admtool

#endif
