#pragma once
// The coroutine library under one name: C++20's <coroutine>, or the experimental header where the
// standard library has only that (libc++ 13, which the browser build compiles against).
#if __has_include(<coroutine>)
#include <coroutine>
namespace hs::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace hs::coro
#else
#include <experimental/coroutine>
namespace hs::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace hs::coro
#endif
