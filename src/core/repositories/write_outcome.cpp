/*
 * Runs a repository write to its end and sorts what it threw, if anything, into a WriteOutcome, so
 * that a screen can go on without a handler of its own.
 */
#include "core/repositories/write_outcome.h"

#include "core/transport/api_service.h"
#include "core/utils/error_utils.h"

QCoro::Task<WriteOutcome> outcomeOf(QCoro::Task<> write) {
    std::exception_ptr failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    WriteOutcome outcome;
    if (!failure)
        co_return outcome;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        // An ApiError that does carry a reply leaves this block and ends as Refused below, like
        // other exceptions.
        if (e.noReply()) {
            outcome.kind = WriteOutcome::Kind::Unanswered;
            co_return outcome;
        }
    } catch (...) {
    }
    outcome.kind = WriteOutcome::Kind::Refused;
    outcome.reason = friendlyError(failure);
    co_return outcome;
}
