function top() end
result = tostring(collectgarbage())
