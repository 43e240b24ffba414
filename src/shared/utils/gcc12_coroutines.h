#pragma once

// The coroutine rules this program keeps because of a fault of GCC 12, the
// compiler of the systems it is built for: in a coroutine, GCC 12 destroys
// some objects twice
//   - a temporary made inside a co_await expression (a call's argument, the
//     value of `a ? b : c`, a lambda made on the spot), and
//   - the locals of a coroutine that leaves (co_return, or an exception that
//     goes out) from inside a try block, and a value awaited inside one.
// So, in every coroutine of the program:
//   1. the task awaited and every value handed to it are named locals first
//      (`QCoro::Task<T> request = make(...); co_await request;`);
//   2. nothing leaves from inside a try block: the block keeps its outcome in
//      a local and the coroutine leaves after it; what can throw runs in
//      plain functions where it can.
// The places that rely on these rules point here.
