// admtool built without prometheus-cpp's pull library: no endpoint to start.
#include "output/metrics_endpoint.h"

namespace admtool {

Result<std::unique_ptr<MetricsEndpoint>> MetricsEndpoint::Start(const ListenAddress & /*listen*/, const Collect & /*collect*/)
{
    return UsageError("--metrics-listen: this admtool was built without prometheus-cpp, which serves the metrics "
                      "(build it with the Debian package prometheus-cpp-dev installed); --openmetrics writes them "
                      "to a file");
}

} // namespace admtool
