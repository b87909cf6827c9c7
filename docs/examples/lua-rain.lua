-- A Lua pattern: the boss sways left and right and drops a scatter of
-- petals; every fourth second a petal is a "seed" that later bursts.
-- top() is called afresh every turn; getTurn() counts its calls from 0.

function top()
  local t = getTurn()
  if t >= 600 then
    setSpeed(0, 0)
    quit()
    return
  end
  -- Sway: a speed in BulletML units, 1 is 100 pixels a second.
  setSpeed(math.sin(t * 0.03) * 0.8, 0)
  if t % 8 == 0 then
    -- math.random draws from the game's recorded stream, so a replay
    -- brings back the very same petals.
    local sx = (math.random() - 0.5) * 1.2
    fire(sx, 0.8 + getRank())
  end
  if t % 240 == 120 then
    fire(0, 0.6, "seed", math.random(6, 10))
  end
end

-- A seed falls for a second, then bursts into n petals and is gone.
function seed(n)
  if getTurn() < 60 then
    return
  end
  for i = 0, n - 1 do
    local a = i * 2 * math.pi / n
    fire(math.sin(a) * 1.5, -math.cos(a) * 1.5)
  end
  vanish()
end
