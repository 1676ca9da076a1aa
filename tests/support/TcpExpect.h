#pragma once
// How a test states what it expects of an operation of the connection. One that must succeed
// gives its value, or stops the test with its reason, as an escaped exception would; one that
// must fail gives the kind of its failure, or stops the test when it succeeded.

#include "TcpClient.h"

#include <stdexcept>

inline void Must(const TTcpStatus& status) {
    if (!status)
        throw std::runtime_error("the connection failed: " + status.Reason().toStdString());
}

template <typename T> T Must(TTcpResult<T> result) {
    Must(result.Status());
    return *result;
}

template <typename TOutcome> TTcpFailure KindOf(const TOutcome& outcome) {
    if (outcome)
        throw std::logic_error("the operation did not fail");
    return outcome.Kind();
}
