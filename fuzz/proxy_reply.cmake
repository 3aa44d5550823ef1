qubo_fuzz(proxy_reply SOURCES fuzz_proxy_reply.cpp DEPS qubo_net_proxy)
